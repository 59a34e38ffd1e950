/*
 * Keeps batch recalls in x_zh and their contacts in x_zhlx. open makes or reuses the one open
 * recall of a batch. addContact and close each lock the recall's row and refuse once it is no
 * longer open. Each of the three runs in one Transaction and demands the quality right inside it,
 * and any row it writes is logged before the commit. The open* functions only fill a NamedQuery
 * for display.
 */
#include "recall.h"

#include "errors.h"
#include "namedquery.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"
#include "voidbills.h"

#include <QSqlQuery>

namespace Recall {

namespace {

    // Reads only the first row returned, and an empty result gives nothing. Columns are read by
    // name, so any select passed here must return iid, spmc, xhgg, ph, zt, fqr and fqrq.
    std::optional<Record> recordOf(QSqlQuery &q)
    {
        if (!q.next())
            return std::nullopt;
        return Record { q.value(QStringLiteral("iid")).toLongLong(),
            { q.value(QStringLiteral("spmc")).toString(), q.value(QStringLiteral("xhgg")).toString(),
                q.value(QStringLiteral("ph")).toString() },
            q.value(QStringLiteral("zt")).toString(), q.value(QStringLiteral("fqr")).toString(),
            q.value(QStringLiteral("fqrq")).toString() };
    }

    // The recall's row, locked until the transaction ends: contacts and the
    // closing of one recall take turns.
    Record lockedRecall(TDemoDM &dm, qint64 iid)
    {
        SqlStatement st = dm.statement(QStringLiteral("select * from x_zh where iid= :iid") + ServerLocks::forUpdate(dm));
        st.bind(QStringLiteral("iid"), iid);
        const std::optional<Record> r = recordOf(st.exec());
        if (!r)
            throw QuvoError(QStringLiteral("该召回记录已不存在。"));
        // The state is tested only after the lock is held, so a close that another workstation
        // committed first is seen here and this call refuses.
        if (r->state != kOpen)
            throw QuvoError(QStringLiteral("批号%1的召回已关闭，不能再登记。").arg(r->batch.ph));
        return *r;
    }

} // namespace

QStringList ways()
{
    // addContact does not check a way against this list, so a typed way outside it is stored as
    // well.
    return { QStringLiteral("电话"), QStringLiteral("短信"), QStringLiteral("上门"), QStringLiteral("函件"), QStringLiteral("其他") };
}

// Matches all three batch fields and the open state without locking anything; if several rows
// matched, only the first one returned is given.
std::optional<Record> openOf(TDemoDM &dm, const QualityLock::Batch &batch)
{
    SqlStatement st
        = dm.statement(QStringLiteral("select * from x_zh where spmc= :spmc and xhgg= :xhgg and ph= :ph and zt= :zt"));
    st.bind(QStringLiteral("spmc"), batch.spmc)
        .bind(QStringLiteral("xhgg"), batch.xhgg)
        .bind(QStringLiteral("ph"), batch.ph)
        .bind(QStringLiteral("zt"), kOpen);
    return recordOf(st.exec());
}

// Unlike lockedRecall, this takes no lock and ignores the state, so a closed recall is returned
// too.
std::optional<Record> byId(TDemoDM &dm, qint64 iid)
{
    SqlStatement st = dm.statement(QStringLiteral("select * from x_zh where iid= :iid"));
    st.bind(QStringLiteral("iid"), iid);
    return recordOf(st.exec());
}

Record open(TDemoDM &dm, const QualityLock::Batch &batch, const QDate &today)
{
    // Only the name and the batch number must be non-blank; an empty xhgg is not refused.
    if (batch.ph.trimmed().isEmpty() || batch.spmc.trimmed().isEmpty())
        throw QuvoError(QStringLiteral("请指定要召回的商品和批号！"));
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::Quality);
    // Two workstations opening the recall of one batch at once open one.
    ServerLocks::lockTask(dm, QStringLiteral("recall ") + batch.text());
    // An open recall already there is returned as it is, with no insert and no log entry.
    if (const std::optional<Record> running = openOf(dm, batch)) {
        tx.commit();
        return *running;
    }
    SqlStatement add = dm.statement(
        QStringLiteral("insert into x_zh(spmc,xhgg,ph,fqr,fqrq,zt) values(:spmc,:xhgg,:ph,:fqr,:fqrq,:zt)"));
    add.bind(QStringLiteral("spmc"), batch.spmc)
        .bind(QStringLiteral("xhgg"), batch.xhgg)
        .bind(QStringLiteral("ph"), batch.ph)
        .bind(QStringLiteral("fqr"), dm.operatorName())
        .bind(QStringLiteral("fqrq"), today)
        .bind(QStringLiteral("zt"), kOpen);
    if (add.changed() != 1)
        throw DatabaseError(QStringLiteral("批号%1的召回没有建立。").arg(batch.ph));
    // The insert reports only its row count, so the new row's iid comes from this read-back under
    // the same task lock.
    const std::optional<Record> made = openOf(dm, batch);
    if (!made)
        throw DatabaseError(QStringLiteral("批号%1的召回没有建立。").arg(batch.ph));
    OperationLog::append(dm, kLogOpen, QString(),
        QStringLiteral("%1：召回 %2").arg(batch.text(), OperationLog::change(QStringLiteral("无"), kOpen)));
    tx.commit();
    return *made;
}

void addContact(TDemoDM &dm, qint64 iid, const Contact &contact)
{
    // All inputs are checked before the transaction opens: first the date conversion, then the
    // three field checks.
    const QDate date = TextConv::toDate(contact.date);
    // The customer only has to be non-empty. The way and the result are tested and stored trimmed,
    // so a way of spaces alone is refused and surrounding spaces are dropped.
    if (contact.customer.isEmpty())
        throw QuvoError(QStringLiteral("请先选择要联系的购货单位！"));
    if (contact.way.trimmed().isEmpty())
        throw QuvoError(QStringLiteral("联系方式不能为空！"));
    if (contact.result.trimmed().isEmpty())
        throw QuvoError(QStringLiteral("联系结果不能为空！"));
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::Quality);
    // The locked read comes before the insert, so a recall closed in the meantime refuses the
    // contact instead of gaining one after its close.
    const Record r = lockedRecall(dm, iid);
    SqlStatement add = dm.statement(
        QStringLiteral("insert into x_zhlx(zhid,khmc,lxrq,fs,jg,czy) values(:zhid,:khmc,:lxrq,:fs,:jg,:czy)"));
    add.bind(QStringLiteral("zhid"), iid)
        .bind(QStringLiteral("khmc"), contact.customer)
        .bind(QStringLiteral("lxrq"), date)
        .bind(QStringLiteral("fs"), contact.way.trimmed())
        .bind(QStringLiteral("jg"), contact.result.trimmed())
        .bind(QStringLiteral("czy"), dm.operatorName());
    if (add.changed() != 1)
        throw DatabaseError(QStringLiteral("联系记录没有保存。"));
    OperationLog::append(dm, kLogContact, QString(),
        QStringLiteral("%1：%2 %3 %4，结果 %5")
            .arg(r.batch.text(), contact.customer, TextConv::dateText(date), contact.way.trimmed(), contact.result.trimmed()));
    tx.commit();
}

void close(TDemoDM &dm, qint64 iid, const QString &note, const QDate &today)
{
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::Quality);
    // addContact takes this same row lock, so no contact can be added between this check and the
    // commit, and the count logged below is final.
    const Record r = lockedRecall(dm, iid);
    SqlStatement shut = dm.statement(
        QStringLiteral("update x_zh set zt= :zt,gbr= :gbr,gbrq= :gbrq,bz= :bz where iid= :iid and zt= :open"));
    shut.bind(QStringLiteral("zt"), kClosed)
        .bind(QStringLiteral("gbr"), dm.operatorName())
        .bind(QStringLiteral("gbrq"), today)
        .bind(QStringLiteral("bz"), note)
        .bind(QStringLiteral("iid"), iid)
        .bind(QStringLiteral("open"), kOpen);
    if (shut.changed() != 1)
        throw DatabaseError(QStringLiteral("批号%1的召回已被其他工作站关闭，本次操作没有执行。").arg(r.batch.ph));
    SqlStatement count = dm.statement(QStringLiteral("select count(*) from x_zhlx where zhid= :zhid"));
    count.bind(QStringLiteral("zhid"), iid);
    OperationLog::append(dm, kLogClose, QString(),
        QStringLiteral("%1：召回 %2；联系记录%3条；说明 %4")
            .arg(r.batch.text(), OperationLog::change(kOpen, kClosed), count.scalar().toString(),
                note.isEmpty() ? QStringLiteral("（空）") : note));
    tx.commit();
}

void openCustomers(NamedQuery &list, const QualityLock::Batch &batch, qint64 iid)
{
    // The sales of the batch, void ones (作废) too, marked: the goods may have left all the same.
    const QString columns = QStringLiteral(
        "select m.iid,m.drq,m.djh,m.khmc,m.khdh,m.khdz,m.sl,m.dw,m.spmc,m.xhgg,m.ph,m.yxrq,"
        " (select count(*) from x_zhlx l where l.zhid= :zhid and l.khmc=m.khmc) as lxcs,"
        " coalesce((select l.jg from x_zhlx l where l.zhid= :zhid2 and l.khmc=m.khmc order by l.iid desc limit 1),'') as zhjg,");
    // Both halves of the union share this clause, so each named parameter appears twice in the SQL
    // but is bound once below by name.
    const QString where = QStringLiteral(" m where m.djlx='出库单' and m.ph= :ph and m.spmc= :spmc and m.xhgg= :xhgg");
    // Both halves use the same column list, so the union lines up. The last column, zt, is empty
    // for live lines and VoidBills::kMark for void ones, and the outer query sorts both together
    // by drq, then iid.
    list.setSql(QStringLiteral("select * from (") + columns + QStringLiteral(" '' as zt from x_djmxb") + where
        + QStringLiteral(" union all ") + columns + QStringLiteral(" '%1' as zt from x_zfdjmxb").arg(VoidBills::kMark) + where
        + QStringLiteral(") u order by drq, iid"));
    list.bind(QStringLiteral("zhid"), iid);
    list.bind(QStringLiteral("zhid2"), iid);
    list.bind(QStringLiteral("ph"), batch.ph);
    list.bind(QStringLiteral("spmc"), batch.spmc);
    list.bind(QStringLiteral("xhgg"), batch.xhgg);
    list.open();
}

void openContacts(NamedQuery &list, qint64 iid)
{
    list.setSql(QStringLiteral("select * from x_zhlx where zhid= :zhid order by lxrq, iid"));
    list.bind(QStringLiteral("zhid"), iid);
    list.open();
}

void openRecalls(NamedQuery &list, bool openOnly)
{
    // lxcs counts each recall's contacts. The order puts rows whose zt equals the literal 进行中, the
    // value of kOpen, first, with the highest iid first in each group. kOpen is bound only when
    // openOnly is set.
    list.setSql(QStringLiteral("select z.*, (select count(*) from x_zhlx l where l.zhid=z.iid) as lxcs from x_zh z")
        + (openOnly ? QStringLiteral(" where z.zt= :zt") : QString())
        + QStringLiteral(" order by case when z.zt='进行中' then 0 else 1 end, z.iid desc"));
    if (openOnly)
        list.bind(QStringLiteral("zt"), kOpen);
    list.open();
}

} // namespace Recall
