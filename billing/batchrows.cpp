#include "batchrows.h"

#include "errors.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "textconv.h"

namespace {

// The batch's stock quantity, its row locked until the transaction ends;
// nothing without a stock row.
std::optional<double> lockedStock(TDemoDM &dm, const BatchKey &key)
{
    SqlStatement st
        = dm.statement(QStringLiteral("select sl from x_jxcb where ") + BatchKey::condition() + ServerLocks::forUpdate(dm));
    key.bind(st);
    const QVariant sl = st.scalar();
    if (!sl.isValid())
        return std::nullopt;
    return sl.toDouble();
}

// Saved bill lines or stock counts name the batch.
bool hasHistory(TDemoDM &dm, const BatchKey &key)
{
    SqlStatement st = dm.statement(QStringLiteral("select (select count(*) from x_djmxb where ")
        + BatchKey::condition(BatchKey::Table::Lines) + QStringLiteral(") + (select count(*) from x_ckpdb where ")
        + BatchKey::condition() + QStringLiteral(") as expr1001"));
    key.bind(st);
    return st.scalar(QStringLiteral("expr1001")).toInt() > 0;
}

} // namespace

namespace BatchRows {

bool put(TDemoDM &dm, const BatchKey &key, const Attributes &a)
{
    SqlStatement del = dm.statement(QStringLiteral("delete from x_spmcb  where ") + BatchKey::condition());
    key.bind(del);
    const bool existed = del.changed() > 0;
    SqlStatement ins = dm.statement(QStringLiteral("insert into x_spmcb(spmc,xhgg,dw,dj,pyzjh,jx,jhdj,ph,yxrq,pzwj,sccj,scrq) "
                                                   "values(:spmc,:xhgg,:dw,:dj,:pyzjh,:jx,:jhdj,:ph,:yxrq,:pzwj,:sccj,:scrq)"));
    key.bind(ins);
    ins.bind(QStringLiteral("dw"), a.unit)
        .bind(QStringLiteral("dj"), a.salePrice)
        .bind(QStringLiteral("pyzjh"), a.initials)
        .bind(QStringLiteral("jx"), a.form)
        .bind(QStringLiteral("jhdj"), a.purchasePrice)
        .run();
    SqlStatement stock = dm.statement(QStringLiteral("update x_jxcb set dw= :dw,jx= :jx where ") + BatchKey::condition());
    key.bind(stock);
    stock.bind(QStringLiteral("dw"), a.unit).bind(QStringLiteral("jx"), a.form);
    if (stock.changed() == 0)
        ensureStock(dm, key, a.unit, a.form);
    return existed;
}

void ensureStock(TDemoDM &dm, const BatchKey &key, const QString &unit, const QString &form)
{
    // The batch index is unique: a row another workstation made meanwhile is kept.
    SqlStatement add = dm.statement(QStringLiteral("insert into x_jxcb(spmc,xhgg,dw,jx,sl,je,ph,yxrq,pzwj,sccj,scrq) "
                                                   "values(:spmc,:xhgg,:dw,:jx,:sl,:je,:ph,:yxrq,:pzwj,:sccj,:scrq) "
                                                   "on conflict do nothing"));
    key.bind(add);
    add.bind(QStringLiteral("dw"), unit)
        .bind(QStringLiteral("jx"), form)
        .bind(QStringLiteral("sl"), 0.0)
        .bind(QStringLiteral("je"), 0.0)
        .run();
}

void lockStockOfBill(TDemoDM &dm, const QString &billNumber)
{
    if (!dm.onServer())
        return;
    // The batches of both line sets, each joined to its stock row through the
    // batch index: "exists … or exists …" read every stock row.
    const QString lineKey = BatchKey::columns(QStringLiteral("d"), BatchKey::Table::Lines);
    dm.statement(QStringLiteral("select s.sl from x_jxcb s join (select ") + lineKey
            + QStringLiteral(" from x_djmxb d where d.djh= :djh union select ") + lineKey + QStringLiteral(" from x_djmxlsb d) k on ")
            + BatchKey::join(QStringLiteral("s"), BatchKey::Table::Batches, QStringLiteral("k"), BatchKey::Table::Lines)
            + QStringLiteral(" order by ") + BatchKey::columns(QStringLiteral("s"), BatchKey::Table::Batches)
            + QStringLiteral(" for update of s"))
        .bind(QStringLiteral("djh"), billNumber)
        .runLater();
}

void changeKey(TDemoDM &dm, qint64 iid, const BatchKey &old, const BatchKey &now, const QString &form)
{
    lockedStock(dm, old);
    if (!(now == old) && hasHistory(dm, old))
        throw QuvoError(QStringLiteral("该批号已有单据，不能修改批号等关键信息，请新增一个批号。"));
    SqlStatement stock = dm.statement(QStringLiteral("update x_jxcb set spmc= :spmc0,xhgg= :xhgg0,jx= :jx0,ph= :ph0,yxrq= "
                                                     ":yxrq0,pzwj= :pzwj0,sccj= :sccj0,scrq= :scrq0 where ")
        + QStringLiteral(
            " spmc= :spmc1 and xhgg= :xhgg1 and ph= :ph1 and yxrq= :yxrq1 and pzwj= :pzwj1 and sccj= :sccj1 and scrq= :scrq1 "));
    const std::pair<const BatchKey *, QString> keys[] = { { &now, QStringLiteral("0") }, { &old, QStringLiteral("1") } };
    for (const auto &[k, suffix] : keys) {
        stock.bind(QStringLiteral("spmc") + suffix, k->spmc)
            .bind(QStringLiteral("xhgg") + suffix, k->xhgg)
            .bind(QStringLiteral("ph") + suffix, k->ph)
            .bind(QStringLiteral("yxrq") + suffix, k->yxrq)
            .bind(QStringLiteral("pzwj") + suffix, k->pzwj)
            .bind(QStringLiteral("sccj") + suffix, k->sccj)
            .bind(QStringLiteral("scrq") + suffix, k->scrq);
    }
    stock.bind(QStringLiteral("jx0"), form).run();
    SqlStatement row = dm.statement(QStringLiteral(
        "update x_spmcb set spmc= :spmc,xhgg= :xhgg,jx= :jx,ph= :ph,yxrq= :yxrq,pzwj= :pzwj,sccj= :sccj,scrq= :scrq where iid= :iid "));
    now.bind(row);
    row.bind(QStringLiteral("jx"), form).bind(QStringLiteral("iid"), iid).run();
}

void remove(TDemoDM &dm, const BatchKey &key)
{
    const std::optional<double> stock = lockedStock(dm, key);
    if (stock && qAbs(*stock) > 1e-9)
        throw QuvoError(QStringLiteral("该批号还有库存%1，不能删除。").arg(TextConv::shortestText(*stock)));
    for (const char *table : { "x_jxcb", "x_spmcb" }) {
        SqlStatement st = dm.statement(QStringLiteral("delete from %1 where ").arg(QLatin1String(table)) + BatchKey::condition());
        key.bind(st);
        st.run();
    }
}

} // namespace BatchRows
