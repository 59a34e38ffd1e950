/*
 * Builds a party's statement of account from the bill headers and the bookings against them. The
 * bill and booking selects share one column layout: date, kind (0 for a bill, 1 for a booking),
 * number, bill, charge, payment and summary. That lets one union list both. openingSql sums that
 * union before the start date, linesSql orders it within the bounds, and itemsSql picks the goods
 * of the same bills. build runs them in turn, keeps the running balance, then adds the party's
 * contact and, when asked, each bill's goods.
 */
#include "accountstatement.h"

#include "namedquery.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QDate>
#include <QHash>
#include <tuple>

namespace {

// The bills of the party and type, and the bookings against them, each with
// an optional date condition.
const char kBills[] = "select drq as rq, 0 as k, djh as no, djh as bill, zje as je, 0 as hk, '' as zy from x_djhzb"
                      " where khmc= :khmc1 and djlx= :djlx1";
// A booking's party and type come from the bill it is against (joined on qkdh), not from the
// booking's own khmc, and bz keeps only bookings of the direction.
const char kBookings[] = "select h.djrq as rq, 1 as k, h.zddh as no, h.qkdh as bill, 0 as je, h.hkje as hk, h.zy as zy"
                         " from x_hkb h join x_djhzb b on b.djh=h.qkdh"
                         " where b.khmc= :khmc2 and b.djlx= :djlx2 and h.bz= :bz";

// Each named placeholder may appear only once, so the party and bill type are bound twice, under
// the 1 and 2 names of the two union branches; the caller binds the dates.
void bindParty(SqlStatement &st, const QString &party, Bookings::Direction direction)
{
    st.bind(QStringLiteral("khmc1"), party)
        .bind(QStringLiteral("djlx1"), Bookings::billType(direction))
        .bind(QStringLiteral("khmc2"), party)
        .bind(QStringLiteral("djlx2"), Bookings::billType(direction))
        .bind(QStringLiteral("bz"), Bookings::directionText(direction));
}

// A negative bill amount is a return: for a receipt, -30 gives 销售退货单 and 30 gives 销售单; zero counts
// as not negative.
QString billSummary(Bookings::Direction direction, double amount)
{
    if (direction == Bookings::Direction::Receipt)
        return amount < 0 ? QStringLiteral("销售退货单") : QStringLiteral("销售单");
    return amount < 0 ? QStringLiteral("进货退货单") : QStringLiteral("进货单");
}

// The party's telephone and address as its list entry has them, else as its latest bill does.
std::pair<QString, QString> partyContact(TDemoDM &dm, const QString &party, Bookings::Direction direction)
{
    const bool receipt = direction == Bookings::Direction::Receipt;
    SqlStatement listed = dm.statement(QStringLiteral("select khdh, khdz from x_khmcb where khmc= :khmc and bz= :bz"));
    listed.bind(QStringLiteral("khmc"), party).bind(QStringLiteral("bz"), receipt ? QStringLiteral("客户") : QStringLiteral("供应商"));
    QSqlQuery &l = listed.exec();
    // The first listed row with a phone or an address wins; rows with both empty are passed over,
    // and then the latest bill is tried.
    while (l.next()) {
        if (!l.value(0).toString().isEmpty() || !l.value(1).toString().isEmpty())
            return { l.value(0).toString(), l.value(1).toString() };
    }
    SqlStatement latest = dm.statement(QStringLiteral(
        "select khdh, khdz from x_djhzb where khmc= :khmc and djlx= :djlx order by drq desc, djh desc limit 1"));
    latest.bind(QStringLiteral("khmc"), party).bind(QStringLiteral("djlx"), Bookings::billType(direction));
    QSqlQuery &b = latest.exec();
    if (b.next())
        return { b.value(0).toString(), b.value(1).toString() };
    // No list entry with details and no bill: an empty phone and address.
    return {};
}

} // namespace

QString AccountStatement::Item::goods() const
{
    QString t = name;
    if (!spec.isEmpty())
        t += QLatin1Char(' ') + spec;
    if (!batch.isEmpty())
        t += QStringLiteral(" 批号") + batch;
    return t;
}

QString AccountStatement::Item::figures() const
{
    return QStringLiteral("%1%2×%3=%4")
        .arg(TextConv::shortestText(quantity), unit, TextConv::shortestText(price), TextConv::centsText(amount));
}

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
    // The order by covers the whole union: by date, then bills (k 0) before bookings (k 1) of the
    // same date, then by number.
    return bills + QStringLiteral(" union all ") + bookings + QStringLiteral(" order by rq, k, no");
}

QString AccountStatement::itemsSql(bool from, bool to)
{
    QString bills = QStringLiteral("select djh from x_djhzb where khmc= :khmc1 and djlx= :djlx1");
    if (from)
        bills += QStringLiteral(" and drq>= :rq0a");
    if (to)
        bills += QStringLiteral(" and drq<= :rq1a");
    return QStringLiteral("select djh, spmc, xhgg, ph, dw, sl, dj, je from x_djmxb where djh in (") + bills
        + QStringLiteral(") order by djh, iid");
}

bool AccountStatement::knowsParty(TDemoDM &dm, const QString &party, Bookings::Direction direction)
{
    SqlStatement st = dm.statement(QStringLiteral(
        "select count(*) as n from (select khmc from x_djhzb where khmc= :khmc1 and djlx= :djlx"
        " union all select khmc from x_khmcb where khmc= :khmc2 and bz= :bz) as named"));
    st.bind(QStringLiteral("khmc1"), party)
        .bind(QStringLiteral("djlx"), Bookings::billType(direction))
        .bind(QStringLiteral("khmc2"), party)
        .bind(QStringLiteral("bz"),
            direction == Bookings::Direction::Receipt ? QStringLiteral("客户") : QStringLiteral("供应商"));
    // A match in either branch makes the count positive; the name is compared exactly as given.
    return st.scalar(QStringLiteral("n")).toInt() > 0;
}

AccountStatement AccountStatement::build(TDemoDM &dm, const QString &party, Bookings::Direction direction,
    const QString &from, const QString &to, bool withItems)
{
    AccountStatement s;
    s.party = party;
    s.direction = direction;
    // Dates are normalised through toDate and dateText so the bounds are bound in one text form;
    // an empty bound stays empty and leaves that side open.
    s.from = from.isEmpty() ? QString() : TextConv::dateText(TextConv::toDate(from));
    s.to = to.isEmpty() ? QString() : TextConv::dateText(TextConv::toDate(to));

    // Without a start date the lines reach back to the first bill, so the opening stays 0 and the
    // closing is everything charged less everything paid.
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
    // Running balance example: opening 100, a bill of 50 makes 150, then a booking of 30 makes
    // 120, which becomes the closing.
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
        // A booking without its own summary text gets 收款 or 付款 by direction.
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
    std::tie(s.phone, s.address) = partyContact(dm, party, direction);

    if (withItems) {
        // Goods are grouped by bill number, keeping the database's line order within each bill.
        QHash<QString, QList<Item>> items;
        SqlStatement goods = dm.statement(itemsSql(!s.from.isEmpty(), !s.to.isEmpty()));
        goods.bind(QStringLiteral("khmc1"), party).bind(QStringLiteral("djlx1"), Bookings::billType(direction));
        if (!s.from.isEmpty())
            goods.bind(QStringLiteral("rq0a"), s.from);
        if (!s.to.isEmpty())
            goods.bind(QStringLiteral("rq1a"), s.to);
        QSqlQuery &g = goods.exec();
        while (g.next()) {
            items[g.value(0).toString()].append({ g.value(1).toString(), g.value(2).toString(), g.value(3).toString(),
                g.value(4).toString(), g.value(5).toDouble(), g.value(6).toDouble(), g.value(7).toDouble() });
        }
        // Bill rows carry djh both as number and as bill, which is how they are told from bookings
        // here; a bill with no goods rows gets an empty list.
        for (Line &l : s.lines) {
            if (l.number == l.bill) // a bill, not a booking
                l.items = items.value(l.bill);
        }
    }
    return s;
}
