#include "accountstatement.h"

#include "namedquery.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QDate>

namespace {

// The bills of the party and type, and the bookings against them, each with
// an optional date condition.
const char kBills[] = "select drq as rq, 0 as k, djh as no, djh as bill, zje as je, 0 as hk, '' as zy from x_djhzb"
                      " where khmc= :khmc1 and djlx= :djlx1";
const char kBookings[] = "select h.djrq as rq, 1 as k, h.zddh as no, h.qkdh as bill, 0 as je, h.hkje as hk, h.zy as zy"
                         " from x_hkb h join x_djhzb b on b.djh=h.qkdh"
                         " where b.khmc= :khmc2 and b.djlx= :djlx2 and h.bz= :bz";

void bindParty(SqlStatement &st, const QString &party, Bookings::Direction direction)
{
    st.bind(QStringLiteral("khmc1"), party)
        .bind(QStringLiteral("djlx1"), Bookings::billType(direction))
        .bind(QStringLiteral("khmc2"), party)
        .bind(QStringLiteral("djlx2"), Bookings::billType(direction))
        .bind(QStringLiteral("bz"), Bookings::directionText(direction));
}

QString billSummary(Bookings::Direction direction, double amount)
{
    if (direction == Bookings::Direction::Receipt)
        return amount < 0 ? QStringLiteral("销售退货单") : QStringLiteral("销售单");
    return amount < 0 ? QStringLiteral("进货退货单") : QStringLiteral("进货单");
}

} // namespace

QString AccountStatement::openingSql()
{
    return QStringLiteral("select sum(je) - sum(hk) as expr1001 from (") + QLatin1String(kBills)
        + QStringLiteral(" and drq< :rq0a union all ") + QLatin1String(kBookings) + QStringLiteral(" and h.djrq< :rq0b) as moves");
}

QString AccountStatement::linesSql(bool from, bool to)
{
    QString bills = QLatin1String(kBills);
    QString bookings = QLatin1String(kBookings);
    if (from) {
        bills += QStringLiteral(" and drq>= :rq0a");
        bookings += QStringLiteral(" and h.djrq>= :rq0b");
    }
    if (to) {
        bills += QStringLiteral(" and drq<= :rq1a");
        bookings += QStringLiteral(" and h.djrq<= :rq1b");
    }
    return bills + QStringLiteral(" union all ") + bookings + QStringLiteral(" order by rq, k, no");
}

AccountStatement AccountStatement::build(TDemoDM &dm, const QString &party, Bookings::Direction direction,
    const QString &from, const QString &to)
{
    AccountStatement s;
    s.party = party;
    s.direction = direction;
    s.from = from.isEmpty() ? QString() : TextConv::dateText(TextConv::toDate(from));
    s.to = to.isEmpty() ? QString() : TextConv::dateText(TextConv::toDate(to));

    if (!s.from.isEmpty()) {
        SqlStatement before = dm.statement(openingSql());
        bindParty(before, party, direction);
        before.bind(QStringLiteral("rq0a"), s.from).bind(QStringLiteral("rq0b"), s.from);
        s.opening = before.scalar(QStringLiteral("expr1001")).toDouble();
    }

    SqlStatement lines = dm.statement(linesSql(!s.from.isEmpty(), !s.to.isEmpty()));
    bindParty(lines, party, direction);
    if (!s.from.isEmpty())
        lines.bind(QStringLiteral("rq0a"), s.from).bind(QStringLiteral("rq0b"), s.from);
    if (!s.to.isEmpty())
        lines.bind(QStringLiteral("rq1a"), s.to).bind(QStringLiteral("rq1b"), s.to);
    QSqlQuery &q = lines.exec();
    double balance = s.opening;
    while (q.next()) {
        Line l;
        l.date = q.value(0).toString();
        const bool isBill = q.value(1).toInt() == 0;
        l.number = q.value(2).toString();
        l.bill = q.value(3).toString();
        l.charge = q.value(4).toDouble();
        l.payment = q.value(5).toDouble();
        const QString zy = q.value(6).toString();
        if (isBill)
            l.summary = billSummary(direction, l.charge);
        else
            l.summary = zy.isEmpty() ? (direction == Bookings::Direction::Receipt ? QStringLiteral("收款") : QStringLiteral("付款")) : zy;
        balance += l.charge - l.payment;
        l.balance = balance;
        s.charges += l.charge;
        s.payments += l.payment;
        s.lines.append(l);
    }
    s.closing = balance;
    return s;
}
