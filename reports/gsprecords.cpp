/*
 * Builds the purchase and sales records from saved bill lines and never writes. conditionsOf turns
 * a Filter into where clauses with named parameters; open() runs them twice, once over the lines
 * of bills in force and once over void bills, in one union; sums() totals only the bills in force.
 * Both call pricesShown, so an operator without the purchase-price right gets null prices in the
 * list and a null amount total. Each call builds its conditions afresh and binds them after the
 * SQL text is set.
 */
#include "gsprecords.h"

#include "listconditions.h"
#include "operatorrights.h"
#include "tdemodm.h"
#include "voidbills.h"

namespace {

using GspRecords::Filter;
using GspRecords::Kind;

// The lines of bills in force, and of void bills (作废), which stay on the record.
const QString kFrom = QStringLiteral(" from x_djmxb m left join x_cpzz p on p.spmc=m.spmc and p.xhgg=m.xhgg");
// Both sources alias the lines as m and join the catalogue as p, so one condition text fits either
// half of the union.
const QString kFromVoid = QStringLiteral(" from x_zfdjmxb m left join x_cpzz p on p.spmc=m.spmc and p.xhgg=m.xhgg");

// The bill type is always the first condition and carries the "where", so every later clause can
// begin with "and"; Purchase selects 入库单 lines, Sales 出库单 lines.
ListConditions conditionsOf(Kind kind, const Filter &f)
{
    ListConditions c;
    c.add(QStringLiteral(" where m.djlx= :djlx "), "djlx",
        kind == Kind::Purchase ? QStringLiteral("入库单") : QStringLiteral("出库单"));
    // Party and product match as a prefix on the name or its initials column; the product also
    // matches the specification, each column under its own parameter fed the same typed start.
    c.addStart(QStringLiteral(" and")
            + ListConditions::initials(QStringLiteral("(m.khmc like :khmc or m.khzjh like :khzjh )"), QStringLiteral("m.khmc"),
                "khzjh"),
        { "khmc", "khzjh" }, f.party);
    c.addStart(QStringLiteral(" and")
            + ListConditions::initials(
                QStringLiteral("(m.spmc like :spmc or m.spzjh like :spzjh or m.xhgg like :xhgg )"), QStringLiteral("m.spmc"),
                "spzjh"),
        { "spmc", "spzjh", "xhgg" }, f.product);
    c.addStart(QStringLiteral(" and m.ph like :ph "), { "ph" }, f.batch);
    // Both date bounds compare against m.drq and are inclusive; a date text that cannot be read is
    // where open() and sums() throw ConversionError.
    c.addDate(QStringLiteral(" and m.drq>= :rq0 "), "rq0", f.from);
    c.addDate(QStringLiteral(" and m.drq<= :rq1 "), "rq1", f.to);
    return c;
}

} // namespace

namespace GspRecords {

// The sales record shows prices to everyone; the purchase record only to an operator with the
// PurchasePrices right.
bool pricesShown(TDemoDM &dm, Kind kind)
{
    return kind == Kind::Sales || OperatorRights::has(dm, OperatorRights::Right::PurchasePrices);
}

// The production date column exists only on the sales record, so the purchase record has 16
// columns and the sales record 17.
QList<QPair<QString, QString>> columns(Kind kind)
{
    const bool purchase = kind == Kind::Purchase;
    QList<QPair<QString, QString>> out {
        { QStringLiteral("drq"), purchase ? QStringLiteral("购货日期") : QStringLiteral("销售日期") },
        { QStringLiteral("djh"), purchase ? QStringLiteral("入库单号") : QStringLiteral("出库单号") },
        { QStringLiteral("spmc"), QStringLiteral("医疗器械名称") },
        { QStringLiteral("xhgg"), QStringLiteral("规格型号") },
        { QStringLiteral("zczh"), QStringLiteral("注册证号") },
        { QStringLiteral("sccj"), QStringLiteral("生产企业") },
        { QStringLiteral("ph"), QStringLiteral("批号/序列号") },
    };
    if (!purchase)
        out.append({ QStringLiteral("scrq"), QStringLiteral("生产日期") });
    out.append({ { QStringLiteral("yxrq"), QStringLiteral("有效期") }, { QStringLiteral("dw"), QStringLiteral("单位") },
        { QStringLiteral("sl"), QStringLiteral("数量") }, { QStringLiteral("dj"), QStringLiteral("单价") },
        { QStringLiteral("je"), QStringLiteral("金额") },
        { QStringLiteral("khmc"), purchase ? QStringLiteral("供货单位") : QStringLiteral("购货单位") },
        { QStringLiteral("khdz"), QStringLiteral("地址") }, { QStringLiteral("khdh"), QStringLiteral("联系方式") },
        { QStringLiteral("zt"), QStringLiteral("状态") } });
    return out;
}

void open(TDemoDM &dm, NamedQuery &list, Kind kind, const Filter &filter)
{
    const ListConditions c = conditionsOf(kind, filter);
    const bool prices = pricesShown(dm, kind);
    list.close();
    // One select list serves both halves so their columns line up. zczh takes the line's own zl
    // when not empty, else the catalogue's zczh, else empty. Hidden prices become nulls aliased dj
    // and je, so the column names stay the same either way.
    const QString columns = QStringLiteral("select m.iid, m.drq, m.djh, m.spmc, m.xhgg,"
                                           " case when m.zl<>'' then m.zl else coalesce(p.zczh, '') end as zczh,"
                                           " m.sccj, m.ph, m.scrq, m.yxrq, m.dw, m.sl, %1, %2, m.khmc, m.khdz, m.khdh, ")
                                .arg(prices ? QStringLiteral("m.dj") : QStringLiteral("null as dj"),
                                    prices ? QStringLiteral("m.je") : QStringLiteral("null as je"));
    // zt is empty on lines of bills in force and VoidBills::kMark on void ones; the outer select
    // orders the combined rows by date, bill number, then line id.
    list.setSql(QStringLiteral("select * from (") + columns + QStringLiteral("'' as zt") + kFrom + c.sql()
        + QStringLiteral(" union all ") + columns + QStringLiteral("'%1' as zt").arg(VoidBills::kMark) + kFromVoid + c.sql()
        + QStringLiteral(") u order by drq, djh, iid"));
    c.bindTo(list);
    list.open();
}

// Only the lines of bills in force are summed, so void bills appear in the list but not in its
// totals.
SqlStatement sums(TDemoDM &dm, Kind kind, const Filter &filter)
{
    const ListConditions c = conditionsOf(kind, filter);
    SqlStatement st = dm.statement(QStringLiteral("select sum(m.sl) as expr1001, %1 as expr1002")
                                       .arg(pricesShown(dm, kind) ? QStringLiteral("sum(m.je)") : QStringLiteral("null"))
        + kFrom + c.sql());
    c.bindTo(st);
    return st;
}

} // namespace GspRecords
