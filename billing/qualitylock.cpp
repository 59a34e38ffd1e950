#include "qualitylock.h"

#include "errors.h"
#include "expiry.h"
#include "listconditions.h"
#include "namedquery.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "prompter.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"

#include <QSqlQuery>

namespace QualityLock {

namespace {

    const QString kBatchCondition = QStringLiteral("spmc= :spmc and xhgg= :xhgg and ph= :ph");

    void bindBatch(SqlStatement &st, const Batch &batch)
    {
        st.bind(QStringLiteral("spmc"), batch.spmc).bind(QStringLiteral("xhgg"), batch.xhgg).bind(QStringLiteral("ph"), batch.ph);
    }

    // The batch's stock rows, locked in the order a save locks them: a sale
    // of the batch saving now finishes first, one starting now waits for the
    // lock and then sees it.
    void lockStockRows(TDemoDM &dm, const Batch &batch)
    {
        const QString forUpdate = ServerLocks::forUpdate(dm);
        if (forUpdate.isEmpty())
            return;
        SqlStatement rows = dm.statement(QStringLiteral("select sl from x_jxcb where ") + kBatchCondition
            + QStringLiteral(" order by spmc, xhgg, ph, yxrq, pzwj, sccj, scrq") + forUpdate);
        bindBatch(rows, batch);
        rows.run();
    }

    // The one match of a lock (alias z) to goods: the same name,
    // specification and batch number. `goods` is the goods' table alias, or
    // empty for the bound batch (:spmc, :xhgg, :ph). A line is checked when
    // confirmed, and the draft again at save, by this same text.
    QString lockMatches(const QString &goods = QString())
    {
        const QString g = goods.isEmpty() ? QStringLiteral(" :") : goods + QLatin1Char('.');
        return QStringLiteral("z.spmc=%1spmc and z.xhgg=%1xhgg and z.ph=%1ph").arg(g);
    }

    QString shown(const QString &text)
    {
        return text.isEmpty() ? QStringLiteral("（空）") : text;
    }

} // namespace

QStringList reasons()
{
    return { QStringLiteral("质量问题"), QStringLiteral("召回"), QStringLiteral("待检") };
}

Batch Batch::fromRecord(const QSqlRecord &record)
{
    return { record.value(QStringLiteral("spmc")).toString(), record.value(QStringLiteral("xhgg")).toString(),
        record.value(QStringLiteral("ph")).toString() };
}

QString Batch::text() const
{
    return QStringLiteral("%1 %2 批号%3").arg(spmc, xhgg, ph);
}

std::optional<Lock> lockOf(TDemoDM &dm, const Batch &batch)
{
    SqlStatement st = dm.statement(QStringLiteral("select * from x_zlsd z where ") + lockMatches() + QStringLiteral(" and z.zt= :zt"));
    bindBatch(st, batch);
    st.bind(QStringLiteral("zt"), kLocked);
    QSqlQuery &q = st.exec();
    if (!q.next())
        return std::nullopt;
    return Lock { q.value(QStringLiteral("iid")).toLongLong(), q.value(QStringLiteral("yy")).toString(),
        q.value(QStringLiteral("bz")).toString(), q.value(QStringLiteral("sdr")).toString(),
        q.value(QStringLiteral("sdrq")).toString() };
}

QString refusal(const Batch &batch, const Lock &lock)
{
    return QStringLiteral("批号%1（%2 %3）已质量锁定（原因：%4），不能出库。").arg(batch.ph, batch.spmc, batch.xhgg, lock.reason);
}

void lock(TDemoDM &dm, const Batch &batch, const QString &reason, const QString &note, const QDate &today)
{
    if (batch.ph.trimmed().isEmpty() || batch.spmc.trimmed().isEmpty())
        throw QuvoError(QStringLiteral("请指定要锁定的商品和批号！"));
    if (!reasons().contains(reason))
        throw QuvoError(QStringLiteral("锁定原因只能是质量问题、召回或待检！"));
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::Quality);
    lockStockRows(dm, batch);
    if (const std::optional<Lock> held = lockOf(dm, batch))
        throw QuvoError(QStringLiteral("批号%1（%2 %3）已于%4被锁定（原因：%5），不能重复锁定。")
                            .arg(batch.ph, batch.spmc, batch.xhgg, held->date, held->reason));
    SqlStatement add = dm.statement(QStringLiteral(
        "insert into x_zlsd(spmc,xhgg,ph,yy,bz,sdr,sdrq,zt) values(:spmc,:xhgg,:ph,:yy,:bz,:sdr,:sdrq,:zt)"));
    bindBatch(add, batch);
    add.bind(QStringLiteral("yy"), reason)
        .bind(QStringLiteral("bz"), note)
        .bind(QStringLiteral("sdr"), dm.operatorName())
        .bind(QStringLiteral("sdrq"), today)
        .bind(QStringLiteral("zt"), kLocked);
    int added = 0;
    try {
        added = add.changed();
    } catch (const DatabaseError &e) {
        // Another workstation locked the batch at the same moment: the lock
        // in force is one (the unique index on the locked rows), and its.
        if (e.code() == QLatin1String("23505"))
            throw QuvoError(QStringLiteral("该批号已被其他工作站锁定（批号%1，%2 %3），本次锁定没有保存。").arg(batch.ph, batch.spmc, batch.xhgg));
        throw;
    }
    if (added != 1)
        throw DatabaseError(QStringLiteral("批号%1没有锁定。").arg(batch.ph));
    OperationLog::append(dm, kLogLock, QString(),
        QStringLiteral("%1：状态 %2；原因 %3；说明 %4")
            .arg(batch.text(), OperationLog::change(QStringLiteral("未锁定"), kLocked), reason, shown(note)));
    tx.commit();
}

void unlock(TDemoDM &dm, const Batch &batch, const QString &note, const QDate &today)
{
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::Quality);
    lockStockRows(dm, batch);
    const std::optional<Lock> held = lockOf(dm, batch);
    if (!held)
        throw QuvoError(QStringLiteral("批号%1（%2 %3）没有被锁定。").arg(batch.ph, batch.spmc, batch.xhgg));
    SqlStatement lift = dm.statement(
        QStringLiteral("update x_zlsd set zt= :zt,jsr= :jsr,jsrq= :jsrq,jsbz= :jsbz where iid= :iid and zt= :locked"));
    lift.bind(QStringLiteral("zt"), kUnlocked)
        .bind(QStringLiteral("jsr"), dm.operatorName())
        .bind(QStringLiteral("jsrq"), today)
        .bind(QStringLiteral("jsbz"), note)
        .bind(QStringLiteral("iid"), held->iid)
        .bind(QStringLiteral("locked"), kLocked);
    if (lift.changed() != 1)
        throw DatabaseError(QStringLiteral("批号%1的锁定已被其他工作站解除，本次操作没有执行。").arg(batch.ph));
    OperationLog::append(dm, kLogUnlock, QString(),
        QStringLiteral("%1：状态 %2；原锁定原因 %3（%4 %5）；解锁说明 %6")
            .arg(batch.text(), OperationLog::change(kLocked, kUnlocked), held->reason, held->by, held->date, shown(note)));
    tx.commit();
}

bool lineAllowed(TDemoDM &dm, Prompter &prompter, const BillHeader &header, const LineFields &line)
{
    if (!header.outbound)
        return true;
    const Batch batch = Batch::of(line);
    const std::optional<Lock> held = lockOf(dm, batch);
    if (!held)
        return true;
    prompter.warn(refusal(batch, *held));
    return false;
}

void refuseLockedDraft(TDemoDM &dm)
{
    // The draft's first line of a locked batch, in one statement.
    SqlStatement st = dm.statement(QStringLiteral("select d.spmc, d.xhgg, d.ph, z.yy from x_djmxlsb d join x_zlsd z on ")
        + lockMatches(QStringLiteral("d")) + QStringLiteral(" and z.zt= :zt order by d.iid limit 1"));
    st.bind(QStringLiteral("zt"), kLocked);
    const QList<QSqlRecord> held = st.records();
    if (held.isEmpty())
        return;
    const QSqlRecord &r = held.first();
    Lock lock;
    lock.reason = r.value(3).toString();
    throw QuvoError(refusal({ r.value(0).toString(), r.value(1).toString(), r.value(2).toString() }, lock));
}

namespace {

    // The restrictions of one batch as the words of the refusal and the log.
    QString restrictionText(bool locked, const QString &lockReason, bool expired, double held)
    {
        QStringList what;
        if (locked)
            what << QStringLiteral("已质量锁定（%1）").arg(lockReason);
        if (expired)
            what << QStringLiteral("已过有效期");
        if (held > 0)
            what << QStringLiteral("有未验收或验收不合格数量%1").arg(TextConv::shortestText(held));
        return what.join(QStringLiteral("、"));
    }

    bool expiredOn(const QString &expiry, const QDate &today)
    {
        const std::optional<QDate> date = Expiry::parse(expiry);
        return date && *date < today;
    }

    QString returnRefusal(const QString &batchText, const QString &restriction)
    {
        return QStringLiteral("%1%2，退回供应商需要“质量管理”权限！").arg(batchText, restriction);
    }

} // namespace

QString returnRestriction(TDemoDM &dm, const BatchKey &key, const QString &expiry, const QDate &today)
{
    const Batch batch { key.spmc, key.xhgg, key.ph };
    const std::optional<Lock> held = lockOf(dm, batch);
    SqlStatement kept = dm.statement(QStringLiteral("select sum(sl) from x_bksl where ") + BatchKey::condition());
    key.bind(kept);
    return restrictionText(held.has_value(), held ? held->reason : QString(), expiredOn(expiry, today), kept.scalar().toDouble());
}

bool returnAllowed(TDemoDM &dm, Prompter &prompter, const BillHeader &header, const LineFields &line)
{
    if (header.outbound)
        return true;
    try {
        if (TextConv::toFloat(line.quantity) >= 0)
            return true;
        const QString restriction = returnRestriction(dm, BatchKey::of(line), line.expiryDate);
        if (restriction.isEmpty() || OperatorRights::has(dm, OperatorRights::Right::Quality))
            return true;
        prompter.warn(returnRefusal(Batch::of(line).text(), restriction));
    } catch (const QuvoError &e) {
        prompter.warn(e.message());
    }
    return false;
}

QString returnsInDraft(TDemoDM &dm, const QDate &today)
{
    using Table = BatchKey::Table;
    // Every return line with its lock and what inspections keep of its batch.
    SqlStatement st = dm.statement(QStringLiteral("select d.spmc, d.xhgg, d.ph, d.yxrq, d.sl,"
                                                  " (select max(z.yy) from x_zlsd z where ")
        + lockMatches(QStringLiteral("d")) + QStringLiteral(" and z.zt= :zt) as yy,"
                                                            " (select sum(b.sl) from x_bksl b where ")
        + BatchKey::join(QStringLiteral("b"), Table::Batches, QStringLiteral("d"), Table::Lines)
        + QStringLiteral(") as held from x_djmxlsb d where d.sl<0 order by d.iid"));
    st.bind(QStringLiteral("zt"), kLocked);
    QStringList returns;
    for (const QSqlRecord &r : st.records()) {
        const QVariant reason = r.value(QStringLiteral("yy"));
        const QString restriction = restrictionText(!reason.isNull(), reason.toString(),
            expiredOn(r.value(QStringLiteral("yxrq")).toString(), today), r.value(QStringLiteral("held")).toDouble());
        if (restriction.isEmpty())
            continue;
        const QString batch = Batch::fromRecord(r).text();
        if (!OperatorRights::has(dm, OperatorRights::Right::Quality))
            throw QuvoError(returnRefusal(batch, restriction));
        returns << QStringLiteral("%1 数量%2（%3）").arg(batch, TextConv::shortestText(-r.value(QStringLiteral("sl")).toDouble()), restriction);
    }
    if (returns.isEmpty())
        return {};
    return QStringLiteral("退回供应商：") + returns.join(QStringLiteral("、")) + QStringLiteral("，有质量管理权限");
}

void openList(NamedQuery &list, bool lockedOnly, const QString &name, const QString &batch)
{
    ListConditions c(QStringLiteral(" where 1=1 "));
    if (lockedOnly)
        c.add(QStringLiteral(" and zt= :zt "), "zt", kLocked);
    c.addStart(QStringLiteral(" and spmc like :spmc "), { "spmc" }, name);
    c.addStart(QStringLiteral(" and ph like :ph "), { "ph" }, batch);
    list.setSql(QStringLiteral("select * from x_zlsd") + c.sql() + QStringLiteral(" order by iid desc"));
    c.bindTo(list);
    list.open();
}

} // namespace QualityLock
