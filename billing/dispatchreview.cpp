/*
 * Records, voids and lists the dispatch reviews of saved outbound bills in x_ckfh, one row per
 * reviewed line, each row tied to the header row (hzid) of x_djhzb it reviewed and carrying a
 * state, where kValid marks the review in force. record checks the conclusion and date, then
 * inside one transaction demands the quality right, takes the bill's lock, copies every saved line
 * of the bill into x_ckfh and logs. voidOnResave and markDeleted run inside the caller's save or
 * deletion and, through restate, touch only rows in the kValid state. pending and openPending
 * count a header as waiting while no kValid row refers to it; openRecords lists rows of every
 * state.
 */
#include "dispatchreview.h"

#include "booksettings.h"
#include "errors.h"
#include "listconditions.h"
#include "namedquery.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace DispatchReview {

namespace {

    // Who reviewed the bill (its header row `headerId`) and what they
    // concluded, for the log; empty when it has no review in force.
    QString reviewInForce(TDemoDM &dm, qint64 headerId)
    {
        // One row per reviewed line comes back and only the first is read: record binds the same
        // reviewer, date and conclusion to every line, so any row gives them.
        SqlStatement st = dm.statement(QStringLiteral("select fhr, fhrq, jl from x_ckfh where hzid= :hzid and zt= :zt"));
        st.bind(QStringLiteral("hzid"), headerId).bind(QStringLiteral("zt"), kValid);
        QSqlQuery &q = st.exec();
        if (!q.next())
            return {};
        return QStringLiteral("复核人%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    }

    // Moves every kValid row of this header to `state`. The hzid condition leaves rows of an
    // earlier header saved under the same number untouched. Returns the rows changed, one per
    // reviewed line, or 0 when no review was in force.
    int restate(TDemoDM &dm, const QString &billNumber, qint64 headerId, const QString &state)
    {
        SqlStatement st
            = dm.statement(QStringLiteral("update x_ckfh set zt= :zt where djh= :djh and hzid= :hzid and zt= :valid"));
        st.bind(QStringLiteral("zt"), state)
            .bind(QStringLiteral("djh"), billNumber)
            .bind(QStringLiteral("hzid"), headerId)
            .bind(QStringLiteral("valid"), kValid);
        return st.changed();
    }

} // namespace

QStringList conclusions()
{
    // record accepts exactly these two texts as a conclusion.
    return { kPassed, kFailed };
}

void record(TDemoDM &dm, const Review &review)
{
    // The date is converted before the transaction, the right check or the lock is taken.
    const QDate date = TextConv::toDate(review.date);
    if (!conclusions().contains(review.conclusion))
        throw QuvoError(QStringLiteral("复核结论只能是合格或不合格！"));
    // Everything from the right check to the log entry commits together at the end; a throw before
    // that skips the commit.
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::Quality, review.billNumber);
    // The bill's lock: a save or deletion of it under way finishes first, and
    // the review is of the bill as it then stands.
    ServerLocks::lockBill(dm, review.billNumber);
    SqlStatement bill = dm.statement(QStringLiteral("select iid, djlx, drq from x_djhzb where djh= :djh"));
    bill.bind(QStringLiteral("djh"), review.billNumber);
    const QList<QSqlRecord> found = bill.records();
    // No header row means the bill was never saved or was deleted.
    if (found.isEmpty())
        throw QuvoError(QStringLiteral("单据号%1不存在或已被删除，不能复核。").arg(review.billNumber));
    if (found.first().value(QStringLiteral("djlx")).toString() != QStringLiteral("出库单"))
        throw QuvoError(QStringLiteral("单据号%1不是出库单，不需要出库复核。").arg(review.billNumber));
    // Reviewed at dispatch: not before the bill was made, not in the future.
    const QString billDate = found.first().value(QStringLiteral("drq")).toString();
    // Both bounds are inclusive: a review on the bill's own day or today passes. The bill's date
    // is compared as text against dateText of the review date.
    if (date > QDate::currentDate() || TextConv::dateText(date) < billDate)
        throw QuvoError(QStringLiteral("复核日期%1应在单据日期%2和今天之间！").arg(TextConv::dateText(date), billDate));
    // Four eyes, when the shop asks for them: who saved the sale does not review it.
    if (BookSettings::isOn(dm, QStringLiteral("strzlfl"))) {
        // When no new-bill or resave entry names an operator, saver is empty and the check passes.
        // Otherwise it is compared case-insensitively with the trimmed operator number.
        const QString saver
            = OperationLog::lastOperatorOf(dm, { OperationLog::kNewBill, OperationLog::kResave }, review.billNumber);
        if (!saver.isEmpty() && saver.compare(dm.operatorNumber().trimmed(), Qt::CaseInsensitive) == 0)
            throw QuvoError(QStringLiteral("质量审核与操作分离：出库单%1是您保存的，须由另一人复核。").arg(review.billNumber));
    }
    const qint64 headerId = found.first().value(QStringLiteral("iid")).toLongLong();
    // Only a review in force refuses. One voided by a resave does not, so the resaved bill can be
    // reviewed again.
    if (const QString done = reviewInForce(dm, headerId); !done.isEmpty())
        throw QuvoError(QStringLiteral("单据号%1已经复核（%2），不能重复复核。").arg(review.billNumber, done));
    // Copies each saved line in iid order. The registration number comes from x_cpzz for the
    // line's name and specification when it has a non-empty one, otherwise from the line's
    // approval number zl.
    SqlStatement add = dm.statement(QStringLiteral(
        "insert into x_ckfh(djh,drq,khmc,spmc,xhgg,zczh,sccj,ph,yxrq,sl,fhr,fhrbh,fhrq,jl,bz,zt,hzid)"
        " select m.djh,m.drq,m.khmc,m.spmc,m.xhgg,"
        " coalesce((select c.zczh from x_cpzz c where c.spmc=m.spmc and c.xhgg=m.xhgg and c.zczh<>''),m.zl),"
        " m.sccj,m.ph,m.yxrq,m.sl,:fhr,:fhrbh,:fhrq,:jl,:bz,:zt,:hzid from x_djmxb m where m.djh= :djh order by m.iid"));
    add.bind(QStringLiteral("fhr"), dm.operatorName())
        .bind(QStringLiteral("fhrbh"), dm.operatorNumber())
        .bind(QStringLiteral("fhrq"), date)
        .bind(QStringLiteral("jl"), review.conclusion)
        .bind(QStringLiteral("bz"), review.note)
        .bind(QStringLiteral("zt"), kValid)
        .bind(QStringLiteral("hzid"), headerId)
        .bind(QStringLiteral("djh"), review.billNumber);
    // Zero inserted rows means a header without lines; the throw comes before the commit.
    const int lines = add.changed();
    if (lines == 0)
        throw DatabaseError(QStringLiteral("单据号%1没有明细行，没有复核。").arg(review.billNumber));
    // The note part is added only when a note was given. A two-line review without a note ends in
    // "2行".
    OperationLog::append(dm, kLogReview, review.billNumber,
        QStringLiteral("出库复核 %1；复核人%2 %3，结论%4，%5行%6")
            .arg(OperationLog::change(QStringLiteral("待复核"), QStringLiteral("已复核")), dm.operatorName(),
                TextConv::dateText(date), review.conclusion)
            .arg(lines)
            .arg(review.note.isEmpty() ? QString() : QStringLiteral("，备注：") + review.note));
    tx.commit();
}

bool pending(TDemoDM &dm, const QString &billNumber)
{
    // Counts headers of this number that are outbound and have no kValid row for their iid.
    // Unsaved, inbound and reviewed bills give 0.
    SqlStatement st = dm.statement(QStringLiteral(
        "select count(*) from x_djhzb h where h.djh= :djh and h.djlx='出库单' and not exists "
        "(select 1 from x_ckfh f where f.hzid=h.iid and f.zt= :zt)"));
    st.bind(QStringLiteral("djh"), billNumber).bind(QStringLiteral("zt"), kValid);
    return st.scalar().toInt() > 0;
}

void voidOnResave(TDemoDM &dm, const QString &billNumber, qint64 headerId)
{
    // The reviewer text is read before restate, since afterwards no kValid row is left to
    // describe. With none in force, nothing is written or logged.
    const QString was = reviewInForce(dm, headerId);
    if (was.isEmpty())
        return;
    // A review was found in this same transaction, so zero changed rows throws. The message says
    // the bill was not saved, which fails the caller's save.
    if (restate(dm, billNumber, headerId, kVoid) == 0)
        throw DatabaseError(QStringLiteral("单据号%1的出库复核没有作废，单据没有保存。").arg(billNumber));
    OperationLog::append(dm, kLogVoid, billNumber,
        QStringLiteral("单据重新保存，原复核（%1）%2，待重新复核").arg(was, OperationLog::change(kValid, kVoid)));
}

void markDeleted(TDemoDM &dm, const QString &billNumber, qint64 headerId, bool voided)
{
    // The count is ignored and nothing is logged. A bill without a review in force is left as it
    // is.
    restate(dm, billNumber, headerId, voided ? kBillVoid : kBillDeleted);
}

namespace {

    // `head` starts the where clause and `dateColumn` names the date to filter by. With `lines`
    // the product and batch filters test the x_ckfh row itself. Without it they test the saved
    // lines through exists, so a bill matches when any of its lines does.
    ListConditions conditions(const QString &head, const QString &dateColumn, const Filter &f, bool lines)
    {
        ListConditions c(head);
        c.addDate(QStringLiteral(" and %1>= :rq0 ").arg(dateColumn), "rq0", f.from);
        c.addDate(QStringLiteral(" and %1<= :rq1 ").arg(dateColumn), "rq1", f.to);
        c.addStart(QStringLiteral(" and khmc like :khmc "), { "khmc" }, f.customer);
        if (lines) {
            c.addStart(QStringLiteral(" and spmc like :spmc "), { "spmc" }, f.product);
            c.addStart(QStringLiteral(" and ph like :ph "), { "ph" }, f.batch);
        } else {
            c.addStart(QStringLiteral(" and exists (select 1 from x_djmxb m where m.djh=h.djh and m.spmc like :spmc) "),
                { "spmc" }, f.product);
            c.addStart(QStringLiteral(" and exists (select 1 from x_djmxb m where m.djh=h.djh and m.ph like :ph) "), { "ph" },
                f.batch);
        }
        return c;
    }

} // namespace

void openPending(NamedQuery &list, const Filter &filter)
{
    // The head uses :zt, whose value is bound by the add below.
    ListConditions c = conditions(QStringLiteral(" where h.djlx='出库单' and not exists (select 1 from x_ckfh f where "
                                                 "f.hzid=h.iid and f.zt= :zt) "),
        QStringLiteral("h.drq"), filter, false);
    // Empty SQL text: this only supplies the value of :zt used in the head.
    c.add(QString(), "zt", kValid);
    list.setSql(QStringLiteral("select h.iid,h.djh,h.drq,h.khmc,h.khdh,h.zsl,h.zje,h.jsr,h.ywy from x_djhzb h") + c.sql()
        + QStringLiteral(" order by h.drq, h.djh"));
    c.bindTo(list);
    list.open();
}

void openRecords(NamedQuery &list, const Filter &filter)
{
    // " where 1=1 " lets every condition begin with " and ".
    const ListConditions c = conditions(QStringLiteral(" where 1=1 "), QStringLiteral("drq"), filter, true);
    // drq is the sale's date copied from the line. The iid sort keeps one review's rows in line
    // order.
    list.setSql(QStringLiteral("select * from x_ckfh") + c.sql() + QStringLiteral(" order by drq, djh, iid"));
    c.bindTo(list);
    list.open();
}

} // namespace DispatchReview
