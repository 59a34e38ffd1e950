/*
 * Keeps the inspection records of x_ysjl in step with inbound bills and with the hold on sale in
 * x_bksl. When a bill is saved or deleted, billSaved and billDeleted match its lines against their
 * records, set aside those whose line changed, and through addRecord and keep create new records
 * that hold each line's whole quantity as 待验收. record then writes the inspectors' conclusions
 * under row locks and replaces each line's hold with its rejected quantity or its whole arrival.
 * saleRefusal and billRefusal read x_bksl back to refuse outbound quantities beyond stock less
 * what is held, and openRecords and openAwaiting build the list windows' queries from a Filter.
 */
#include "inspection.h"

#include "booksettings.h"
#include "errors.h"
#include "listconditions.h"
#include "namedquery.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "passwordhash.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlField>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace Inspection {

namespace {

    // Quantities are REAL: a sum of decimals may miss an equal one by a rounding step.
    constexpr double kTolerance = 1e-9;

    // Compared with a saved line's djlx to pick the lines that get a record; saleRefusal's SQL
    // spells the same literal, so both must change together.
    const QString kInbound = QStringLiteral("入库单");

    // A null or unknown column gives an empty string, which the callers read as "not set": an
    // empty jl means never inspected, an empty zt means in force.
    QString text(const QSqlRecord &r, const char *column)
    {
        return r.value(QLatin1String(column)).toString();
    }

    QString number(double value)
    {
        return TextConv::shortestText(value);
    }

    // The columns of both lists, from x_ysjl y and the product's licence c.
    const char *const kColumns = "select y.iid, y.spmc, y.xhgg, coalesce(c.zczh, '') as zczh, y.sccj, y.khmc, y.ph, y.scrq, "
                                 "y.yxrq, y.dw, y.dhsl, y.hgsl, y.jl, y.ysr, y.ysrq, y.ysfs, y.qywd, y.dhwd, y.ysjlnr, "
                                 "y.djh, y.drq, y.zt from x_ysjl y left join x_cpzz c on c.spmc=y.spmc and c.xhgg=y.xhgg";

    // coldChain comes from a separate lookup of the product's ccyq in x_cpzz for every row, so a
    // product whose ccyq is neither 冷藏 nor 冷冻 counts as not cold chain.
    Line lineOf(TDemoDM &dm, const QSqlRecord &r)
    {
        Line l;
        l.id = r.value(QStringLiteral("iid")).toLongLong();
        l.billNumber = text(r, "djh");
        l.supplier = text(r, "khmc");
        l.name = text(r, "spmc");
        l.spec = text(r, "xhgg");
        l.batch = text(r, "ph");
        l.maker = text(r, "sccj");
        l.unit = text(r, "dw");
        l.arrived = r.value(QStringLiteral("dhsl")).toDouble();
        l.conclusion = text(r, "jl");
        SqlStatement storage = dm.statement(QStringLiteral("select ccyq from x_cpzz where spmc= :spmc and xhgg= :xhgg"));
        storage.bind(QStringLiteral("spmc"), l.name).bind(QStringLiteral("xhgg"), l.spec);
        const QString condition = storage.scalar().toString();
        l.coldChain = condition == QStringLiteral("冷藏") || condition == QStringLiteral("冷冻");
        return l;
    }

    // "入库单20261201000001 一次性使用无菌注射器 5ml 批号P001"
    QString described(const QSqlRecord &r)
    {
        return QStringLiteral("入库单%1 %2 %3 批号%4").arg(text(r, "djh"), text(r, "spmc"), text(r, "xhgg"), text(r, "ph"));
    }

    // Keeps `quantity` of record `r`'s line from sale as `kind`.
    void keep(TDemoDM &dm, const QSqlRecord &r, const QString &kind, double quantity)
    {
        // Nothing is held for zero or less: with an arrival of 10 and 10 accepted, keep gets 0 and
        // writes no row.
        if (quantity <= kTolerance)
            return;
        // The batch columns of the insert are left to BatchKey's bind, so `r` must carry whatever
        // BatchKey::fromRecord reads, plus djh and mxid by those names.
        SqlStatement st = dm.statement(
            QStringLiteral("insert into x_bksl (djh, mxid, spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, lb, sl) values "
                           "(:djh, :mxid, :spmc, :xhgg, :ph, :yxrq, :pzwj, :sccj, :scrq, :lb, :sl)"));
        BatchKey::fromRecord(r).bind(st);
        st.bind(QStringLiteral("djh"), text(r, "djh"))
            .bind(QStringLiteral("mxid"), r.value(QStringLiteral("mxid")).toLongLong())
            .bind(QStringLiteral("lb"), kind)
            .bind(QStringLiteral("sl"), quantity)
            .run();
    }

    // Removes every hold of the line, whatever its kind; callers release before keeping, so a
    // stale hold is never summed with the new one.
    void release(TDemoDM &dm, const QString &billNumber, qint64 line)
    {
        dm.statement(QStringLiteral("delete from x_bksl where djh= :djh and mxid= :mxid"))
            .bind(QStringLiteral("djh"), billNumber)
            .bind(QStringLiteral("mxid"), line)
            .run();
    }

    // Sets record `r` aside (an inspected one kept with `why`, one never
    // inspected removed unless `keepUninspected`) with what it kept from sale;
    // the log's words for it.
    QString setAside(TDemoDM &dm, const QSqlRecord &r, const QString &why, bool keepUninspected = false)
    {
        const qint64 id = r.value(QStringLiteral("iid")).toLongLong();
        // The line's hold goes in every branch below, whether the record is deleted or marked.
        release(dm, text(r, "djh"), r.value(QStringLiteral("mxid")).toLongLong());
        // A never-inspected record is deleted outright unless the bill was voided; no conflict
        // check applies to this path.
        if (text(r, "jl").isEmpty() && !keepUninspected) {
            dm.statement(QStringLiteral("delete from x_ysjl where iid= :iid")).bind(QStringLiteral("iid"), id).run();
            return QStringLiteral("待验收行取消：%1").arg(described(r));
        }
        // The zt='' guard makes the mark conditional: if another workstation set the record aside
        // first, no row changes and the throw below stops the whole operation.
        SqlStatement st = dm.statement(QStringLiteral("update x_ysjl set zt= :zt where iid= :iid and zt=''"));
        st.bind(QStringLiteral("zt"), why).bind(QStringLiteral("iid"), id);
        if (st.changed() != 1)
            throw DatabaseError(QStringLiteral("%1的验收记录已被其他工作站修改，本次操作没有执行。").arg(described(r)));
        // Reached with an empty jl only when keepUninspected is set, as for a voided bill.
        if (text(r, "jl").isEmpty())
            return QStringLiteral("待验收行作废：%1").arg(described(r));
        return QStringLiteral("验收记录作废：%1（%2，验收合格数量%3，验收人%4，%5）")
            .arg(described(r), text(r, "jl"), number(r.value(QStringLiteral("hgsl")).toDouble()), text(r, "ysr"),
                text(r, "ysrq"));
    }

    // The bill line's iid becomes the record's mxid and its sl the arrival dhsl; the same quantity
    // is then held as 待验收.
    void addRecord(TDemoDM &dm, const QString &billNumber, const QSqlRecord &line)
    {
        SqlStatement st = dm.statement(
            QStringLiteral("insert into x_ysjl (djh, mxid, khmc, drq, spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, dhsl) values "
                           "(:djh, :mxid, :khmc, :drq, :spmc, :xhgg, :ph, :yxrq, :pzwj, :sccj, :scrq, :dw, :dhsl)"));
        const qint64 id = line.value(QStringLiteral("iid")).toLongLong();
        const double quantity = line.value(QStringLiteral("sl")).toDouble();
        BatchKey::fromRecord(line).bind(st);
        st.bind(QStringLiteral("djh"), billNumber)
            .bind(QStringLiteral("mxid"), id)
            .bind(QStringLiteral("khmc"), text(line, "khmc"))
            .bind(QStringLiteral("drq"), text(line, "drq"))
            .bind(QStringLiteral("dw"), text(line, "dw"))
            .bind(QStringLiteral("dhsl"), quantity)
            .run();
        // keep reads djh and mxid by name, while here the line's id is its iid and the bill number
        // comes as a parameter, so a record is assembled with exactly the fields keep and
        // BatchKey::fromRecord read.
        QSqlRecord kept;
        for (const char *c : { "djh", "mxid", "spmc", "xhgg", "ph", "yxrq", "pzwj", "sccj", "scrq" })
            kept.append(QSqlField(QLatin1String(c)));
        kept.setValue(QStringLiteral("djh"), billNumber);
        kept.setValue(QStringLiteral("mxid"), id);
        const BatchKey key = BatchKey::fromRecord(line);
        kept.setValue(QStringLiteral("spmc"), key.spmc);
        kept.setValue(QStringLiteral("xhgg"), key.xhgg);
        kept.setValue(QStringLiteral("ph"), key.ph);
        kept.setValue(QStringLiteral("yxrq"), key.yxrq);
        kept.setValue(QStringLiteral("pzwj"), key.pzwj);
        kept.setValue(QStringLiteral("sccj"), key.sccj);
        kept.setValue(QStringLiteral("scrq"), key.scrq);
        keep(dm, kept, kAwaiting, quantity);
    }

    // An empty list gives an empty string, which the callers' log texts treat as "nothing to log".
    QString joinedNotes(const QStringList &notes)
    {
        return notes.join(QStringLiteral("；"));
    }

} // namespace

QStringList conclusions()
{
    // The order the dialog offers; record also refuses any conclusion not in this list.
    return { kAccepted, kRejected, kUndecided };
}

QList<Line> awaiting(TDemoDM &dm, const QString &billNumber)
{
    // The records of the bill's lines as saved now: a record left by another
    // bill once saved under the number is not this bill's.
    SqlStatement st = dm.statement(
        QStringLiteral("select y.* from x_ysjl y where y.djh= :djh and y.zt='' and (y.jl='' or y.jl= :jl) and exists "
                       "(select 1 from x_djmxb m where m.iid=y.mxid and m.djh=y.djh) order by y.mxid"));
    // Binding jl to kUndecided offers 待处理 records again besides never-inspected ones.
    st.bind(QStringLiteral("djh"), billNumber).bind(QStringLiteral("jl"), kUndecided);
    QList<Line> out;
    for (const QSqlRecord &r : st.records())
        out << lineOf(dm, r);
    return out;
}

QList<Line> awaiting(TDemoDM &dm, const QList<qint64> &ids)
{
    // Rebound and run once per id: an id concluded, set aside or gone yields nothing, so the
    // result can be shorter than `ids` and keeps their order.
    SqlStatement st
        = dm.statement(QStringLiteral("select * from x_ysjl where iid= :iid and zt='' and (jl='' or jl= :jl)"));
    QList<Line> out;
    for (qint64 id : ids) {
        st.bind(QStringLiteral("iid"), id).bind(QStringLiteral("jl"), kUndecided);
        for (const QSqlRecord &r : st.records())
            out << lineOf(dm, r);
    }
    return out;
}

bool mayInspect(TDemoDM &dm)
{
    // Either right is enough; record applies the same rule to the inspector.
    return OperatorRights::has(dm, OperatorRights::Right::Inspection) || OperatorRights::has(dm, OperatorRights::Right::Quality);
}

QList<std::pair<QString, QString>> inspectors(TDemoDM &dm)
{
    QList<std::pair<QString, QString>> out;
    // The logged-in operator comes first when allowed; the loop below skips their number after
    // trimming, so they appear at most once.
    if (mayInspect(dm))
        out.append({ dm.operatorNumber(), dm.operatorName() });
    SqlStatement st = dm.statement(QStringLiteral("select py, zgxm from zgxxb order by iid"));
    // The rows are copied out before the rights checks, so those checks run only after this query
    // has been read to the end.
    QSqlQuery &q = st.exec();
    QList<std::pair<QString, QString>> staff;
    while (q.next())
        staff.append({ q.value(0).toString(), q.value(1).toString() });
    for (const auto &[number, name] : staff) {
        if (number.trimmed() == dm.operatorNumber().trimmed())
            continue;
        if (OperatorRights::has(dm, number, OperatorRights::Right::Inspection)
            || OperatorRights::has(dm, number, OperatorRights::Right::Quality))
            out.append({ number, name });
    }
    return out;
}

void record(TDemoDM &dm, const QList<Result> &results)
{
    // An empty list returns before any transaction or rights check.
    if (results.isEmpty())
        return;
    // Nothing is committed until tx.commit() at the end; any throw on the way leaves before it.
    Transaction tx(dm.db());
    // Quality is enough; without it the operator must have Inspection, as demand requires.
    if (!OperatorRights::has(dm, OperatorRights::Right::Quality))
        OperatorRights::demand(dm, OperatorRights::Right::Inspection);

    // The records, each with its result, in batch order: the batch's stock row
    // is locked first, as a sale locks it, then the record.
    SqlStatement read = dm.statement(QStringLiteral("select * from x_ysjl where iid= :iid"));
    std::vector<std::pair<QSqlRecord, Result>> work;
    // This first, unlocked read only collects rows to sort; a single missing id stops the whole
    // call.
    for (const Result &result : results) {
        read.bind(QStringLiteral("iid"), result.id);
        const QList<QSqlRecord> found = read.records();
        if (found.isEmpty())
            throw QuvoError(QStringLiteral("该验收记录已不存在（入库单已修改或删除），请重新查询。"));
        work.emplace_back(found.first(), result);
    }
    // stable_sort keeps the given order of results that share a batch.
    std::stable_sort(work.begin(), work.end(),
        [](const auto &a, const auto &b) { return BatchKey::fromRecord(a.first) < BatchKey::fromRecord(b.first); });
    SqlStatement lockStock = dm.statement(QStringLiteral("select sl from x_jxcb where ") + BatchKey::condition()
        + ServerLocks::forUpdate(dm));
    SqlStatement lockRecord
        = dm.statement(QStringLiteral("select * from x_ysjl where iid= :iid") + ServerLocks::forUpdate(dm));

    // Caches each inspector's name, so rights and password are checked once per distinct inspector
    // per call.
    std::map<QString, QString> inspectorNames;
    for (auto &[r, result] : work) {
        BatchKey::fromRecord(r).bind(lockStock);
        lockStock.run();
        lockRecord.bind(QStringLiteral("iid"), result.id);
        const QList<QSqlRecord> now = lockRecord.records();
        const QString what = described(r);
        // Re-read under lock: a record gone, set aside, or concluded as anything but 待处理 aborts;
        // `r` then takes the locked row, so dhsl and drq below are current.
        if (now.isEmpty() || !text(now.first(), "zt").isEmpty()
            || (!text(now.first(), "jl").isEmpty() && text(now.first(), "jl") != kUndecided))
            throw QuvoError(QStringLiteral("%1已被验收或单据已修改，本次验收没有保存，请重新查询。").arg(what));
        r = now.first();
        const double arrived = r.value(QStringLiteral("dhsl")).toDouble();

        if (!conclusions().contains(result.conclusion))
            throw QuvoError(QStringLiteral("请选择%1的验收结论！").arg(what));
        // Stays 0 for 不合格 and 待处理; for 合格 an empty field reads as "0" and fails the check, and
        // with an arrival of 10 a typed "12" throws while "10" passes.
        double accepted = 0;
        if (result.conclusion == kAccepted) {
            accepted = TextConv::toFloat(result.accepted.trimmed().isEmpty() ? QStringLiteral("0") : result.accepted.trimmed());
            if (accepted <= kTolerance || accepted > arrived + kTolerance)
                throw QuvoError(QStringLiteral("%1的验收合格数量应大于0且不超过到货数量%2！").arg(what, number(arrived)));
        }
        const QDate date = TextConv::toDate(result.date);
        const QString arrivedOn = text(r, "drq");
        // The date may be neither after today nor, when the bill has a date, before it.
        if (date > QDate::currentDate() || (!arrivedOn.isEmpty() && TextConv::dateText(date) < arrivedOn))
            throw QuvoError(QStringLiteral("%1的验收日期%2应在入库日期%3和今天之间！")
                                .arg(what, TextConv::dateText(date), arrivedOn));
        const Line line = lineOf(dm, r);
        // Cold-chain lines need transport and arrival temperature for 合格 and 不合格, not for 待处理.
        if (line.coldChain && result.conclusion != kUndecided
            && (result.transport.trimmed().isEmpty() || result.arrivalTemperature.trimmed().isEmpty()))
            throw QuvoError(QStringLiteral("%1是冷链商品，请填写运输方式和到货温度！").arg(what));
        if (!inspectorNames.count(result.inspector)) {
            if (!OperatorRights::has(dm, result.inspector, OperatorRights::Right::Inspection)
                && !OperatorRights::has(dm, result.inspector, OperatorRights::Right::Quality))
                throw QuvoError(QStringLiteral("验收人（编号%1）没有“验收”或“质量管理”权限，不能验收！").arg(result.inspector));
            SqlStatement staff = dm.statement(QStringLiteral("select zgxm, mm from zgxxb where py= :py"));
            staff.bind(QStringLiteral("py"), result.inspector);
            const QList<QSqlRecord> found = staff.records();
            // Another operator signs with their own password: a name picked from a list is no signature.
            const bool self = result.inspector.trimmed().compare(dm.operatorNumber().trimmed(), Qt::CaseInsensitive) == 0;
            if (!self && (found.isEmpty() || !PasswordHash::verify(result.signature, text(found.first(), "mm"))))
                throw QuvoError(QStringLiteral("验收人（编号%1）的密码不对，验收没有保存。").arg(result.inspector));
            // Without a staff row only the logged-in operator gets here, and their own name is
            // used.
            inspectorNames[result.inspector] = found.isEmpty() ? dm.operatorName() : text(found.first(), "zgxm");
        }
        const QString inspectorName = inspectorNames[result.inspector];
        // Four eyes, when the shop asks for them: who saved the goods in does not inspect them.
        if (BookSettings::isOn(dm, QStringLiteral("strzlfl"))) {
            // The last operator logged as saving or re-saving this bill; when the log has none,
            // the check passes.
            const QString saver = OperationLog::lastOperatorOf(
                dm, { OperationLog::kNewBill, OperationLog::kResave }, text(r, "djh"));
            if (!saver.isEmpty() && saver.compare(result.inspector.trimmed(), Qt::CaseInsensitive) == 0)
                throw QuvoError(QStringLiteral("质量审核与操作分离：入库单%1是验收人%2保存的，须由另一人验收。")
                                    .arg(text(r, "djh"), inspectorName));
        }

        // The same guard as the read, so the update writes only a record still in force and not
        // finally concluded.
        SqlStatement write = dm.statement(
            QStringLiteral("update x_ysjl set hgsl= :hgsl, jl= :jl, ysr= :ysr, ysrbh= :ysrbh, ysrq= :ysrq, ysfs= :ysfs, "
                           "qywd= :qywd, dhwd= :dhwd, ysjlnr= :ysjlnr, lrrbh= :lrrbh where iid= :iid and zt='' and (jl='' or jl= :undecided)"));
        write.bind(QStringLiteral("hgsl"), accepted)
            .bind(QStringLiteral("jl"), result.conclusion)
            .bind(QStringLiteral("ysr"), inspectorName)
            .bind(QStringLiteral("ysrbh"), result.inspector.trimmed())
            .bind(QStringLiteral("ysrq"), date)
            .bind(QStringLiteral("ysfs"), result.transport.trimmed())
            .bind(QStringLiteral("qywd"), result.startTemperature.trimmed())
            .bind(QStringLiteral("dhwd"), result.arrivalTemperature.trimmed())
            .bind(QStringLiteral("ysjlnr"), result.transportRecord.trimmed())
            .bind(QStringLiteral("lrrbh"), dm.operatorNumber().trimmed())
            .bind(QStringLiteral("iid"), result.id)
            .bind(QStringLiteral("undecided"), kUndecided);
        if (write.changed() != 1)
            throw QuvoError(QStringLiteral("%1已被验收或单据已修改，本次验收没有保存，请重新查询。").arg(what));

        // What the line keeps from sale now.
        release(dm, text(r, "djh"), r.value(QStringLiteral("mxid")).toLongLong());
        if (result.conclusion == kAccepted)
            keep(dm, r, kRejected, arrived - accepted);
        else if (result.conclusion == kRejected)
            keep(dm, r, kRejected, arrived);
        else
            keep(dm, r, kAwaiting, arrived);

        QStringList details { what };
        // The previous conclusion shows as 待验收 when the record was never inspected.
        details << QStringLiteral("结论 %1").arg(OperationLog::change(text(r, "jl").isEmpty() ? kAwaiting : text(r, "jl"),
                                                                        result.conclusion))
                << QStringLiteral("到货数量%1，验收合格数量%2").arg(number(arrived), number(accepted))
                << QStringLiteral("验收人%1，验收日期%2").arg(inspectorName, TextConv::dateText(date));
        // The entered-by note appears only when the signer's name differs from the operator's; the
        // cold-chain details only for cold-chain lines.
        if (inspectorName != dm.operatorName())
            details << QStringLiteral("由%1录入，验收人以本人密码确认").arg(dm.operatorName());
        if (line.coldChain)
            details << QStringLiteral("运输方式%1，启运温度%2，到货温度%3，运输记录%4")
                           .arg(result.transport.trimmed(), result.startTemperature.trimmed(),
                               result.arrivalTemperature.trimmed(), result.transportRecord.trimmed());
        // One log entry per result, under the bill's number.
        OperationLog::append(dm, kLogAction, text(r, "djh"), joinedNotes(details));
    }
    // Reached only when every result has passed its checks.
    tx.commit();
}

namespace {

    // The records in force of bill `billNumber` whose lines are `lines`, locked.
    QList<QSqlRecord> recordsOfLines(TDemoDM &dm, const QString &billNumber, const QList<QSqlRecord> &lines)
    {
        if (lines.isEmpty())
            return {};
        // The bill's lines are matched through their iid against the records' mxid.
        QSet<qint64> ids;
        for (const QSqlRecord &line : lines)
            ids.insert(line.value(QStringLiteral("iid")).toLongLong());
        // Every record in force under the number is locked in iid order, then filtered here; a
        // record whose mxid is not among `lines` is left out.
        SqlStatement current = dm.statement(
            QStringLiteral("select * from x_ysjl where djh= :djh and zt='' order by iid") + ServerLocks::forUpdate(dm));
        current.bind(QStringLiteral("djh"), billNumber);
        QList<QSqlRecord> out;
        for (const QSqlRecord &r : current.records()) {
            if (ids.contains(r.value(QStringLiteral("mxid")).toLongLong()))
                out << r;
        }
        return out;
    }

} // namespace

QString billSaved(TDemoDM &dm, bool recordsOn, const QString &billNumber, const QList<QSqlRecord> &now,
    const QList<QSqlRecord> &replaced)
{
    // The lines saved that an inspection is for: inbound, something arrived.
    QHash<qint64, QSqlRecord> inbound;
    for (const QSqlRecord &line : now) {
        // Only inbound lines with a quantity over zero count, so an outbound or zero line loses
        // any record it had.
        if (text(line, "djlx") == kInbound && line.value(QStringLiteral("sl")).toDouble() > kTolerance)
            inbound.insert(line.value(QStringLiteral("iid")).toLongLong(), line);
    }
    QStringList notes;
    QSet<qint64> recorded;
    for (const QSqlRecord &r : recordsOfLines(dm, billNumber, replaced)) {
        const qint64 line = r.value(QStringLiteral("mxid")).toLongLong();
        const auto kept = inbound.constFind(line);
        // A record stays only when its line is still inbound, no earlier record claimed that line,
        // the batch key matches, and the quantity matches within tolerance. A line re-saved from
        // 10 to 12 loses its record and, with recordsOn, gets a new one.
        if (kept != inbound.cend() && !recorded.contains(line) && BatchKey::fromRecord(*kept) == BatchKey::fromRecord(r)
            && std::abs(kept->value(QStringLiteral("sl")).toDouble() - r.value(QStringLiteral("dhsl")).toDouble()) <= kTolerance) {
            recorded.insert(line);
            continue;
        }
        // Inspected records are marked with the change reason; never-inspected ones are deleted.
        notes << setAside(dm, r, kSetAsideByChange);
    }
    // With recordsOn off, a changed line loses its record and gets none.
    if (recordsOn) {
        for (const QSqlRecord &line : now) {
            const qint64 id = line.value(QStringLiteral("iid")).toLongLong();
            if (inbound.contains(id) && !recorded.contains(id))
                addRecord(dm, billNumber, line);
        }
    }
    return joinedNotes(notes);
}

QString billDeleted(TDemoDM &dm, const QString &billNumber, const QList<QSqlRecord> &removed, bool voided)
{
    QStringList notes;
    for (const QSqlRecord &r : recordsOfLines(dm, billNumber, removed))
        notes << setAside(dm, r, voided ? kSetAsideByVoid : kSetAsideByDeletion, voided);
    // Anything kept without a record (none should be) goes with the bill.
    dm.statement(QStringLiteral("delete from x_bksl where djh= :djh")).bind(QStringLiteral("djh"), billNumber).run();
    return joinedNotes(notes);
}

QString saleRefusal(TDemoDM &dm, const BatchKey &key, const QString &billNumber, double quantity, qint64 exceptLine)
{
    // Sums the holds per bill and kind; each sum also names the bill in the refusal text.
    SqlStatement held = dm.statement(
        QStringLiteral("select djh, lb, sum(sl) as sl from x_bksl where ") + BatchKey::condition()
        + QStringLiteral(" group by djh, lb order by djh, lb"));
    key.bind(held);
    double kept = 0;
    QStringList bills;
    QSqlQuery &q = held.exec();
    while (q.next()) {
        kept += q.value(2).toDouble();
        bills << QStringLiteral("入库单%1%2%3").arg(q.value(0).toString(), q.value(1).toString(), number(q.value(2).toDouble()));
    }
    // Nothing held for the batch: no refusal, and the stock queries are skipped.
    if (kept <= kTolerance)
        return {};

    // The stock, what the saved version of this bill took of it, and the
    // draft's other lines, as the stock rule counts them.
    SqlStatement stock = dm.statement(QStringLiteral("select sl from x_jxcb where ") + BatchKey::condition());
    key.bind(stock);
    const double onHand = stock.scalar().toDouble();
    const QString lineCondition = BatchKey::condition(BatchKey::Table::Lines);
    // The saved version of this bill's lines of the batch: inbound counted negative, the rest
    // positive, so adding it back undoes what the saved bill already moved.
    SqlStatement saved = dm.statement(
        QStringLiteral("select sum(case when djlx='入库单' then -sl else sl end) from x_djmxb where djh= :djh and ")
        + lineCondition);
    key.bind(saved);
    saved.bind(QStringLiteral("djh"), billNumber);
    const double savedBill = saved.scalar().toDouble();
    // The draft's other lines of the batch, in x_djmxlsb, all but `exceptLine`.
    SqlStatement others = dm.statement(QStringLiteral("select sum(sl) from x_djmxlsb where iid<> :iid and ") + lineCondition);
    key.bind(others);
    others.bind(QStringLiteral("iid"), exceptLine);
    const double otherLines = others.scalar().toDouble();

    const double sellable = onHand + savedBill - otherLines - kept;
    if (quantity <= sellable + kTolerance)
        return {};
    // A re-saved bill may keep what it took.
    if (savedBill > kTolerance && quantity + otherLines <= savedBill + kTolerance)
        return {};
    QString refusal = QStringLiteral("数量超出可出库数量，不能出库！未验收或验收不合格的数量不能出库。\n");
    refusal += QStringLiteral("批号%1：库存%2，其中%3").arg(key.ph, number(onHand), bills.join(QStringLiteral("、")));
    if (otherLines != 0)
        refusal += QStringLiteral("，本单其他行已有%1").arg(number(otherLines));
    // Shown floored at zero, though `sellable` itself can be negative.
    return refusal + QStringLiteral("，可出库%1。").arg(number(std::max(0.0, sellable)));
}

QString billRefusal(TDemoDM &dm, const QString &billNumber, const QList<QSqlRecord> &lines)
{
    // Only batches with goods kept back can be refused: found in one statement
    // (usually none), each then weighed as a line is at confirmation.
    using Table = BatchKey::Table;
    // Distinct batch keys over every row of x_djmxlsb that x_bksl holds anything of; with none, no
    // line can be refused.
    SqlStatement kept = dm.statement(QStringLiteral("select distinct ") + BatchKey::columns(QStringLiteral("d"), Table::Lines)
        + QStringLiteral(" from x_djmxlsb d where exists (select 1 from x_bksl b where ")
        + BatchKey::join(QStringLiteral("b"), Table::Batches, QStringLiteral("d"), Table::Lines) + QStringLiteral(")"));
    std::set<BatchKey> held;
    for (const QSqlRecord &r : kept.records())
        held.insert(BatchKey::fromRecord(r));
    if (held.empty())
        return {};
    std::map<BatchKey, QSqlRecord> lastLines; // lines come in iid order: the last one stays
    for (const QSqlRecord &line : lines) {
        // Only the last line of each held batch is weighed; the earlier ones enter saleRefusal as
        // the other lines.
        if (const BatchKey key = BatchKey::fromRecord(line); held.count(key))
            lastLines[key] = line;
    }
    QStringList refusals;
    for (const auto &[key, line] : lastLines) {
        // The line's iid as exceptLine keeps its own quantity out of the other lines' sum.
        const QString refusal = saleRefusal(
            dm, key, billNumber, line.value(QStringLiteral("sl")).toDouble(), line.value(QStringLiteral("iid")).toLongLong());
        if (!refusal.isEmpty())
            refusals << refusal;
    }
    return refusals.join(QLatin1Char('\n'));
}

namespace {

    // Each filter field adds its clause, the date range on `dateColumn`; the names match from
    // their start.
    ListConditions conditions(const QString &head, const Filter &f, const char *dateColumn)
    {
        ListConditions c(head);
        c.addDate(QStringLiteral(" and y.%1>= :d1 ").arg(QLatin1String(dateColumn)), "d1", f.from);
        c.addDate(QStringLiteral(" and y.%1<= :d2 ").arg(QLatin1String(dateColumn)), "d2", f.to);
        c.addStart(QStringLiteral(" and y.khmc like :khmc "), { "khmc" }, f.supplier);
        c.addStart(QStringLiteral(" and y.spmc like :spmc "), { "spmc" }, f.product);
        c.addStart(QStringLiteral(" and y.ph like :ph "), { "ph" }, f.batch);
        return c;
    }

    void open(NamedQuery &list, const ListConditions &c, const QString &order)
    {
        // Closed before its SQL is replaced, and bound only after setSql, so the parameters meet
        // the new statement.
        list.close();
        list.setSql(QLatin1String(kColumns) + c.sql() + order);
        c.bindTo(list);
        list.open();
    }

} // namespace

void openRecords(NamedQuery &list, const Filter &filter)
{
    // With setAside the set-aside records are listed too; otherwise only those in force. The dates
    // filter on ysrq.
    ListConditions c = conditions(filter.setAside ? QStringLiteral(" where y.jl<>'' ") : QStringLiteral(" where y.jl<>'' and y.zt='' "),
        filter, "ysrq");
    open(list, c, QStringLiteral(" order by y.ysrq, y.djh, y.mxid, y.iid"));
}

void openAwaiting(NamedQuery &list, const Filter &filter)
{
    ListConditions c = conditions(QStringLiteral(" where y.zt='' and (y.jl='' or y.jl= :undecided) and exists "
                                                 "(select 1 from x_djmxb m where m.iid=y.mxid and m.djh=y.djh) "),
        filter, "drq");
    // The :undecided placeholder is already in the head, so only its value is added, with no SQL
    // text.
    c.add(QString(), "undecided", kUndecided);
    open(list, c, QStringLiteral(" order by y.drq, y.djh, y.mxid"));
}

} // namespace Inspection
