#include "pickerqueries.h"

#include "batchrows.h"

#include "listconditions.h"
#include "batchlog.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "referencetexts.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Catalogue rows beside their stock rows, searched by name, initials or specification.
const QString kProductSelect = QStringLiteral(
    "select x_spmcb.sccj,x_spmcb.scrq,x_spmcb.ph,x_spmcb.yxrq,x_spmcb.pzwj,x_spmcb.jx,x_spmcb.pyzjh,x_spmcb.spmc,"
    "x_spmcb.xhgg,x_spmcb.dw,x_spmcb.dj,x_jxcb.sl,x_spmcb.jhdj from x_spmcb,x_jxcb where ");
const QString kProductSearch = QStringLiteral(" and ")
    + ListConditions::orAlternativeInitials(
        QStringLiteral("x_spmcb.spmc like :spmc or x_spmcb.pyzjh like :pyzjh or x_spmcb.xhgg like :xhgg"),
        QStringLiteral("x_spmcb.spmc"), QStringLiteral("pyzjh"));

// Binds the initials parameter and its alternative to `pattern`.
void bindInitials(NamedQuery &q, const QString &param, const QString &pattern)
{
    q.bind(param, pattern);
    q.bind(ListConditions::alternativeParam(param), pattern);
}
// Each catalogue batch with its own stock row.
const QString kBatchesInStock
    = kProductSelect + BatchKey::join(QStringLiteral("x_spmcb"), QStringLiteral("x_jxcb")) + kProductSearch;

int openProducts(TDemoDM &dm, const QString &sql, const QString &pattern)
{
    NamedQuery &q = *dm.qdcsp;
    q.close();
    q.setSql(sql);
    q.bind(QStringLiteral("spmc"), pattern);
    bindInitials(q, QStringLiteral("pyzjh"), pattern);
    q.bind(QStringLiteral("xhgg"), pattern);
    q.open();
    return q.count();
}

int openParties(TDemoDM &dm, const QString &text, bool outbound, const QString &order)
{
    NamedQuery &q = *dm.qdckh;
    q.close();
    q.setSql(QStringLiteral("select * from x_khmcb where ")
        + ListConditions::orAlternativeInitials(
            QStringLiteral("(khmc like :khmc or pyzjh like :pyzjh)"), QStringLiteral("khmc"), QStringLiteral("pyzjh"))
        + QStringLiteral(" and bz= :bz") + order);
    const QString pattern = QLatin1Char('%') + ListConditions::likeText(text) + QLatin1Char('%');
    q.bind(QStringLiteral("khmc"), pattern);
    bindInitials(q, QStringLiteral("pyzjh"), pattern);
    q.bind(QStringLiteral("bz"), outbound ? QStringLiteral("客户") : QStringLiteral("供应商"));
    q.open();
    return q.count();
}

} // namespace

namespace PickerQueries {

int findParties(TDemoDM &dm, const QString &text, bool outbound)
{
    return openParties(dm, text, outbound, QStringLiteral(" order by khmc collate gbk"));
}

int searchParties(TDemoDM &dm, const QString &text, bool outbound)
{
    return openParties(dm, text, outbound, QString());
}

int findProducts(TDemoDM &dm, const QString &text, bool soonestExpiryFirst)
{
    const QString sql = kBatchesInStock
        + (soonestExpiryFirst ? QStringLiteral(" order by x_spmcb.spmc collate gbk ,x_spmcb.xhgg,"
                                               "case when expiry_date(x_spmcb.yxrq) is null then 1 else 0 end,"
                                               "expiry_date(x_spmcb.yxrq),x_spmcb.ph")
                              : QStringLiteral(" order by x_spmcb.spmc collate gbk ,x_spmcb.xhgg,x_spmcb.ph"));
    return openProducts(dm, sql, QLatin1Char('%') + ListConditions::likeText(text) + QLatin1Char('%'));
}

int searchProducts(TDemoDM &dm, const QString &text, ProductOrder order)
{
    QString orderBy;
    switch (order) {
    case ProductOrder::NameAndSpec:
        orderBy = QStringLiteral(" order by x_spmcb.spmc collate gbk ,x_spmcb.xhgg");
        break;
    case ProductOrder::Expiry:
        orderBy = QStringLiteral(" order by  x_spmcb.yxrq");
        break;
    case ProductOrder::Batch:
        orderBy = QStringLiteral(" order by x_spmcb.ph");
        break;
    }
    return openProducts(dm, kBatchesInStock + orderBy, QLatin1Char('%') + ListConditions::likeText(text) + QLatin1Char('%'));
}

int findProductsForCorrection(TDemoDM &dm, const QString &text)
{
    // The correction matches the stock row on its own columns, not the whole batch key.
    const QString sql = kProductSelect
        + QStringLiteral("x_spmcb.spmc=x_jxcb.spmc and x_spmcb.xhgg=x_jxcb.xhgg and x_spmcb.dw=x_jxcb.dw and "
                         "x_spmcb.jx=x_jxcb.jx and x_spmcb.ph=x_jxcb.ph and x_spmcb.yxrq=x_jxcb.yxrq and "
                         "x_spmcb.pzwj=x_jxcb.pzwj")
        + kProductSearch;
    return openProducts(dm, sql, ListConditions::likeText(text) + QLatin1Char('%'));
}

int findMakers(TDemoDM &dm, const QString &text)
{
    NamedQuery &q = *dm.qdccj;
    q.close();
    q.setSql(QStringLiteral("select * from x_sccjb where ")
        + ListConditions::orAlternativeInitials(
            QStringLiteral("sccj like :sccj or pyzjh like :pyzjh"), QStringLiteral("sccj"), QStringLiteral("pyzjh"))
        + QStringLiteral(" order by iid"));
    q.bind(QStringLiteral("sccj"), ListConditions::likeText(text) + QLatin1Char('%'));
    bindInitials(q, QStringLiteral("pyzjh"), ListConditions::likeText(text) + QLatin1Char('%'));
    q.open();
    return q.count();
}

int searchStock(TDemoDM &dm, const QString &pattern)
{
    NamedQuery &q = *dm.qdcsp;
    q.close();
    q.setSql(
        QStringLiteral("select * from x_jxcb where  (spmc like :spmc or xhgg like :xhgg) order by spmc collate gbk ,xhgg,ph"));
    q.bind(QStringLiteral("spmc"), pattern + QLatin1Char('%'));
    q.bind(QStringLiteral("xhgg"), pattern + QLatin1Char('%'));
    q.open();
    return q.count();
}

int searchStockForCount(TDemoDM &dm, const QString &text)
{
    NamedQuery &q = *dm.qdcsp;
    q.close();
    q.setSql(QStringLiteral("select * from x_jxcb k where ")
        + ListConditions::orAlternativeInitials(QStringLiteral("(k.spmc like :spmc or k.xhgg like :xhgg "
                                                          "or exists (select 1 from x_spmcb s where s.pyzjh like :pyzjh and ")
                + BatchKey::join(QStringLiteral("s"), QStringLiteral("k")) + QStringLiteral("))"),
            QStringLiteral("k.spmc"), QStringLiteral("pyzjh"))
        + QStringLiteral(" order by k.spmc collate gbk ,k.xhgg,k.ph"));
    q.bind(QStringLiteral("spmc"), QLatin1Char('%') + ListConditions::likeText(text) + QLatin1Char('%'));
    q.bind(QStringLiteral("xhgg"), QLatin1Char('%') + ListConditions::likeText(text) + QLatin1Char('%'));
    bindInitials(q, QStringLiteral("pyzjh"), ListConditions::likeText(text) + QLatin1Char('%'));
    q.open();
    return q.count();
}

int searchSummaries(TDemoDM &dm, const QString &text)
{
    NamedQuery &q = *dm.qzy;
    q.close();
    q.setSql(QStringLiteral("select * from x_zyb where zymc like :zymc order by zymc collate gbk"));
    q.bind(QStringLiteral("zymc"), ListConditions::likeText(text) + QLatin1Char('%'));
    q.open();
    return q.count();
}

void deleteBatch(TDemoDM &dm, const BatchKey &key)
{
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    // Refused while the batch has stock, so what it takes with it is nothing.
    BatchRows::remove(dm, key);
    BatchLog::deleted(dm, key, 0);
    tx.commit();
}

void deleteSummary(TDemoDM &dm, qint64 iid)
{
    ReferenceTexts::remove(dm, ReferenceTexts::List::Summaries, iid);
}

LineFields productLine(TDemoDM &dm, int row, bool outbound)
{
    const NamedQuery &q = *dm.qdcsp;
    LineFields f = LineFields::fromLine(q.record(row));
    // A sale offers the sale price, a purchase the purchase price; quantity and amount are the user's.
    f.price = TextConv::shortestText(q.number(row, outbound ? QStringLiteral("dj") : QStringLiteral("jhdj")));
    // The purchase price is not offered to an operator who may not see it.
    if (!outbound && !OperatorRights::has(dm, OperatorRights::Right::PurchasePrices))
        f.price.clear();
    f.quantity.clear();
    f.amount.clear();
    return f;
}

BatchKey productKey(TDemoDM &dm, int row)
{
    return BatchKey::fromRecord(dm.qdcsp->record(row));
}

} // namespace PickerQueries
