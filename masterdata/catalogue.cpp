#include "catalogue.h"

#include "alternativeinitialstable.h"
#include "batchlog.h"
#include "batchrows.h"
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
    const std::pair<const QString *, Field> required[]
        = { { &p.name, Field::Name }, { &p.spec, Field::Spec }, { &p.approval, Field::Approval } };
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

Saved save(TDemoDM &dm, const Product &p, Initials initials, Udi::Taken taken)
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
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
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
    }
    BatchRows::put(dm, key,
        { p.unit, p.form, initials == Initials::AsGiven && !p.initials.isEmpty() ? p.initials : Pinyin::initials(p.name), sale,
            purchase });
    AlternativeInitialsTable::save(dm, p.name, Pinyin::alternativeInitials(p.name));
    if (!udi.isEmpty())
        Udi::link(dm, udi, Udi::Product::of(key), taken);
    if (logChange)
        logChange();
    tx.commit();
    return existing ? Saved::Replaced : Saved::Added;
}

Modified modify(TDemoDM &dm, qint64 iid, const BatchKey &old, const Product &p, Udi::Taken taken)
{
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    const double sale = price(p.salePrice);
    double purchase = price(p.purchasePrice);
    const QString udi = Udi::normalized(p.udi);
    const BatchKey key = p.key();
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    std::function<void()> logChange; // a price change, logged just before the commit
    if (!(key == old) && (countOf(dm, "x_spmcb", key) != 0 || countOf(dm, "x_jxcb", key) != 0))
        return Modified::KeyTaken;
    BatchRows::changeKey(dm, iid, old, key, p.form);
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
    SqlStatement row = dm.statement(QStringLiteral("update x_spmcb set dj= :dj,jhdj= :jhdj,pyzjh= :pyzjh where iid= :iid "));
    row.bind(QStringLiteral("dj"), sale)
        .bind(QStringLiteral("jhdj"), purchase)
        .bind(QStringLiteral("pyzjh"), Pinyin::initials(p.name))
        .bind(QStringLiteral("iid"), iid)
        .run();
    Udi::link(dm, udi, Udi::Product::of(key), taken);
    AlternativeInitialsTable::save(dm, p.name, Pinyin::alternativeInitials(p.name));
    if (!(key == old))
        BatchLog::renamed(dm, old, key);
    if (logChange)
        logChange();
    tx.commit();
    return Modified::Done;
}

} // namespace Catalogue
