#include "catalogue.h"

#include "alternativeinitialstable.h"
#include "batchlog.h"
#include "batchrows.h"
#include "errors.h"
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

bool guardedKeyChanged(const BatchKey &old, const BatchKey &key)
{
    return key.spmc != old.spmc || key.xhgg != old.xhgg || key.ph != old.ph || key.yxrq != old.yxrq;
}

QString keyGuard(TDemoDM &dm, const BatchKey &old, const QDate &today)
{
    SqlStatement locked = dm.statement(
        QStringLiteral("select count(*) from x_zlsd where spmc= :spmc and xhgg= :xhgg and ph= :ph and zt='锁定'"));
    locked.bind(QStringLiteral("spmc"), old.spmc).bind(QStringLiteral("xhgg"), old.xhgg).bind(QStringLiteral("ph"), old.ph);
    if (locked.scalar().toInt() > 0)
        return QStringLiteral("已锁定");
    const QDate expiry = QDate::fromString(old.yxrq.trimmed(), Qt::ISODate);
    if (expiry.isValid() && expiry < today)
        return QStringLiteral("已过期");
    SqlStatement held = dm.statement(QStringLiteral("select count(*) from x_bksl where sl>0 and ") + BatchKey::condition());
    old.bind(held);
    if (held.scalar().toInt() > 0)
        return QStringLiteral("有待验收或不合格的数量");
    return {};
}

Modified modify(TDemoDM &dm, qint64 iid, const BatchKey &old, const Product &p, Udi::Taken taken, const QString &reason)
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
    // A guarded batch renamed or re-dated would slip past the checks that hold it.
    QString guarded = guardedKeyChanged(old, key) ? keyGuard(dm, old) : QString();
    if (!guarded.isEmpty()) {
        if (!OperatorRights::has(dm, OperatorRights::Right::Quality))
            throw QuvoError(QStringLiteral("批号%1%2，只有“质量管理”权限的职员说明原因后才能修改名称、规格、批号或有效期。")
                                .arg(old.ph, guarded));
        if (reason.trimmed().isEmpty())
            throw QuvoError(QStringLiteral("批号%1%2，修改名称、规格、批号或有效期须说明原因。").arg(old.ph, guarded));
    }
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
    if (!guarded.isEmpty())
        OperationLog::append(dm, OperationLog::kBatchRename, QString(),
            QStringLiteral("批号%1%2，由质量管理人员修改关键信息，原因：%3").arg(old.ph, guarded, reason.trimmed()));
    if (logChange)
        logChange();
    tx.commit();
    return Modified::Done;
}

} // namespace Catalogue
