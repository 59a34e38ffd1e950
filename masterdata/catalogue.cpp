#include "catalogue.h"

#include "alternativeinitials.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "pinyin.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"
#include "udi.h"

#include <QSqlQuery>

#include <functional>

namespace {

double price(const QString &text)
{
    return text.isEmpty() ? 0.0 : TextConv::toFloat(text);
}

int countOf(TDemoDM &dm, const char *table, const BatchKey &key)
{
    SqlStatement count = dm.statement(
        QStringLiteral("select count(*) as expr1001 from %1 where ").arg(QLatin1String(table)) + BatchKey::condition());
    key.bind(count);
    return count.scalar(QStringLiteral("expr1001")).toInt();
}

} // namespace

namespace Catalogue {

Field firstMissing(const Product &p)
{
    const std::pair<const QString *, Field> required[] = { { &p.name, Field::Name }, { &p.spec, Field::Spec },
        { &p.batch, Field::Batch }, { &p.expiry, Field::Expiry }, { &p.approval, Field::Approval } };
    for (const auto &[text, field] : required) {
        if (text->isEmpty())
            return field;
    }
    return Field::None;
}

QString missingMessage(Field field)
{
    switch (field) {
    case Field::Name:
        return QStringLiteral("商品名称不能为空！");
    case Field::Spec:
        return QStringLiteral("型号规格不能为空！");
    case Field::Batch:
        return QStringLiteral("批号不能为空！");
    case Field::Expiry:
        return QStringLiteral("有效期不能为空！");
    case Field::Approval:
        return QStringLiteral("批准文号不能为空！");
    case Field::None:
        break;
    }
    return QString();
}

namespace {

    // A price change of a batch, in the log.
    void logPrices(TDemoDM &dm, const BatchKey &key, double sale0, double purchase0, double sale, double purchase)
    {
        QStringList changes;
        if (TextConv::shortestText(sale0) != TextConv::shortestText(sale))
            changes << QStringLiteral("售价") + OperationLog::change(TextConv::shortestText(sale0), TextConv::shortestText(sale));
        if (TextConv::shortestText(purchase0) != TextConv::shortestText(purchase))
            changes << QStringLiteral("进价")
                    + OperationLog::change(TextConv::shortestText(purchase0), TextConv::shortestText(purchase));
        if (!changes.isEmpty())
            OperationLog::append(dm, OperationLog::kPriceChange, QString(),
                key.spmc + QLatin1Char(' ') + key.xhgg + QStringLiteral(" 批号") + key.ph + QLatin1Char(' ')
                    + changes.join(QLatin1Char(' ')));
    }

} // namespace

Saved save(TDemoDM &dm, const Product &p, Initials initials)
{
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    const double sale = price(p.salePrice);
    // An operator who does not see purchase prices does not change them.
    const bool seesPurchasePrices = OperatorRights::has(dm, OperatorRights::Right::PurchasePrices);
    const double typedPurchase = price(p.purchasePrice); // a text that is no number is refused either way
    double purchase = seesPurchasePrices ? typedPurchase : 0;
    const QString udi = Udi::normalized(p.udi);
    const BatchKey key = p.key();
    Transaction tx(dm.db());
    std::function<void()> logChange; // a price change, logged just before the commit
    const bool existing = countOf(dm, "x_spmcb", key) != 0;
    if (existing) {
        SqlStatement old = dm.statement(QStringLiteral("select dj, jhdj from x_spmcb where ") + BatchKey::condition());
        key.bind(old);
        QSqlQuery &row = old.exec();
        if (row.next()) {
            if (!seesPurchasePrices)
                purchase = row.value(1).toDouble();
            // Written last, before the commit: the log's head is locked after
            // the stock rows, in the order a bill's save takes them.
            logChange = [&dm, key, sale0 = row.value(0).toDouble(), purchase0 = row.value(1).toDouble(), sale, purchase] {
                logPrices(dm, key, sale0, purchase0, sale, purchase);
            };
        }
        row.finish();
        SqlStatement del = dm.statement(QStringLiteral("delete from x_spmcb  where ") + BatchKey::condition());
        key.bind(del);
        del.run();
    }
    SqlStatement ins = dm.statement(QStringLiteral("insert into x_spmcb(spmc,xhgg,dw,dj,pyzjh,jx,jhdj,ph,yxrq,pzwj,sccj,scrq) "
                                                   "values(:spmc,:xhgg,:dw,:dj,:pyzjh,:jx,:jhdj,:ph,:yxrq,:pzwj,:sccj,:scrq)"));
    key.bind(ins);
    ins.bind(QStringLiteral("dw"), p.unit)
        .bind(QStringLiteral("dj"), sale)
        .bind(QStringLiteral("pyzjh"),
            initials == Initials::AsGiven && !p.initials.isEmpty() ? p.initials : Pinyin::initials(p.name))
        .bind(QStringLiteral("jx"), p.form)
        .bind(QStringLiteral("jhdj"), purchase)
        .run();
    AlternativeInitials::save(dm, p.name, Pinyin::alternativeInitials(p.name));
    // One stock row per batch: a batch that has one keeps it, quantity and all,
    // with the unit and dosage form of the catalogue row.
    if (countOf(dm, "x_jxcb", key) != 0) {
        SqlStatement stock = dm.statement(QStringLiteral("update x_jxcb set dw= :dw,jx= :jx where ") + BatchKey::condition());
        key.bind(stock);
        stock.bind(QStringLiteral("dw"), p.unit).bind(QStringLiteral("jx"), p.form).run();
    } else {
        SqlStatement stock = dm.statement(QStringLiteral("insert into x_jxcb(spmc,xhgg,dw,jx,sl,je,ph,yxrq,pzwj,sccj,scrq) "
                                                         "values(:spmc,:xhgg,:dw,:jx,:sl,:je,:ph,:yxrq,:pzwj,:sccj,:scrq)"));
        key.bind(stock);
        stock.bind(QStringLiteral("dw"), p.unit)
            .bind(QStringLiteral("jx"), p.form)
            .bind(QStringLiteral("sl"), 0)
            .bind(QStringLiteral("je"), 0)
            .run();
    }
    if (!udi.isEmpty())
        Udi::link(dm, udi, Udi::Product::of(key));
    if (logChange)
        logChange();
    tx.commit();
    return existing ? Saved::Replaced : Saved::Added;
}

Modified modify(TDemoDM &dm, qint64 iid, const BatchKey &old, const Product &p)
{
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    const double sale = price(p.salePrice);
    double purchase = price(p.purchasePrice);
    const QString udi = Udi::normalized(p.udi);
    const BatchKey key = p.key();
    Transaction tx(dm.db());
    std::function<void()> logChange; // a price change, logged just before the commit
    if (!(key == old) && (countOf(dm, "x_spmcb", key) != 0 || countOf(dm, "x_jxcb", key) != 0))
        return Modified::KeyTaken;
    SqlStatement stock = dm.statement(QStringLiteral("update x_jxcb set spmc= :spmc0,xhgg= :xhgg0,jx= :jx0,ph= :ph0,yxrq= "
                                                     ":yxrq0,pzwj= :pzwj0,sccj= :sccj0,scrq= :scrq0 where ")
        + QStringLiteral(
            " spmc= :spmc1 and xhgg= :xhgg1 and ph= :ph1 and yxrq= :yxrq1 and pzwj= :pzwj1 and sccj= :sccj1 and scrq= :scrq1 "));
    const std::pair<const BatchKey *, QString> keys[] = { { &key, QStringLiteral("0") }, { &old, QStringLiteral("1") } };
    for (const auto &[k, suffix] : keys) {
        stock.bind(QStringLiteral("spmc") + suffix, k->spmc)
            .bind(QStringLiteral("xhgg") + suffix, k->xhgg)
            .bind(QStringLiteral("ph") + suffix, k->ph)
            .bind(QStringLiteral("yxrq") + suffix, k->yxrq)
            .bind(QStringLiteral("pzwj") + suffix, k->pzwj)
            .bind(QStringLiteral("sccj") + suffix, k->sccj)
            .bind(QStringLiteral("scrq") + suffix, k->scrq);
    }
    stock.bind(QStringLiteral("jx0"), p.form).run();
    SqlStatement before = dm.statement(QStringLiteral("select dj, jhdj from x_spmcb where iid= :iid"));
    before.bind(QStringLiteral("iid"), iid);
    QSqlQuery &was = before.exec();
    if (was.next()) {
        if (!OperatorRights::has(dm, OperatorRights::Right::PurchasePrices))
            purchase = was.value(1).toDouble();
        logChange = [&dm, key, sale0 = was.value(0).toDouble(), purchase0 = was.value(1).toDouble(), sale, purchase] {
            logPrices(dm, key, sale0, purchase0, sale, purchase);
        };
    }
    was.finish();
    SqlStatement row = dm.statement(
        QStringLiteral("update x_spmcb set dj= :dj,jhdj= :jhdj,spmc= :spmc,pyzjh= :pyzjh,xhgg= :xhgg,jx= :jx,ph= :ph,yxrq= :yxrq,"
                       "pzwj= :pzwj,sccj= :sccj,scrq= :scrq where iid= :iid "));
    key.bind(row);
    row.bind(QStringLiteral("dj"), sale)
        .bind(QStringLiteral("jhdj"), purchase)
        .bind(QStringLiteral("pyzjh"), Pinyin::initials(p.name))
        .bind(QStringLiteral("jx"), p.form)
        .bind(QStringLiteral("iid"), iid)
        .run();
    Udi::link(dm, udi, Udi::Product::of(key));
    AlternativeInitials::save(dm, p.name, Pinyin::alternativeInitials(p.name));
    if (logChange)
        logChange();
    tx.commit();
    return Modified::Done;
}

} // namespace Catalogue
