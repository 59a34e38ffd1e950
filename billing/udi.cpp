#include "udi.h"

#include "expiry.h"
#include "namedquery.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

const char kProductCondition[] = "spmc= :spmc and xhgg= :xhgg and pzwj= :pzwj and sccj= :sccj";

void bindProduct(SqlStatement &st, const Udi::Product &p)
{
    st.bind(QStringLiteral("spmc"), p.spmc)
        .bind(QStringLiteral("xhgg"), p.xhgg)
        .bind(QStringLiteral("pzwj"), p.pzwj)
        .bind(QStringLiteral("sccj"), p.sccj);
}

// A batch date of the catalogue against a scanned one: the same day, however written.
bool sameDate(const QString &stored, const QDate &scanned)
{
    if (!scanned.isValid())
        return true;
    return Expiry::parse(stored) == scanned;
}

QString dateText(const QDate &date)
{
    return date.isValid() ? TextConv::dateText(date) : QString();
}

} // namespace

namespace Udi {

QString normalized(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return t;
    if (Gs1::looksLikeScan(t)) {
        const Gs1::ElementString scan = Gs1::read(t);
        if (scan.deviceIdentifier().isEmpty())
            throw Gs1::Error(QStringLiteral("扫描的条码中没有产品标识(01)：“%1”").arg(t));
        return scan.deviceIdentifier();
    }
    bool digits = true;
    for (const QChar c : t)
        digits = digits && c.isDigit() && c.unicode() < 128;
    const QList<int> lengths { 8, 12, 13, 14 };
    if (!digits || !lengths.contains(t.size()))
        throw Gs1::Error(QStringLiteral("产品标识“%1”应是8、12、13或14位数字的GTIN").arg(t));
    const QString gtin = t.rightJustified(14, QLatin1Char('0'));
    if (!Gs1::gtinCheckDigitValid(gtin))
        throw Gs1::Error(QStringLiteral("产品标识“%1”的校验位不对").arg(t));
    return gtin;
}

std::optional<Product> productOf(TDemoDM &dm, const QString &gtin)
{
    SqlStatement st = dm.statement(QStringLiteral("select spmc,xhgg,pzwj,sccj from x_cpbsb where cpbs= :cpbs"));
    st.bind(QStringLiteral("cpbs"), gtin);
    QSqlQuery &q = st.exec();
    if (!q.next())
        return std::nullopt;
    return Product { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString() };
}

QString identifierOf(TDemoDM &dm, const Product &product)
{
    SqlStatement st = dm.statement(QStringLiteral("select cpbs from x_cpbsb where ") + QLatin1String(kProductCondition));
    bindProduct(st, product);
    return st.scalar().toString();
}

namespace {

    QString productText(const Product &p)
    {
        return QStringList { p.spmc, p.xhgg, p.pzwj, p.sccj }.join(QLatin1Char(' '));
    }

    // "纱布 8x10 国械注准1 洪达 产品标识：06901234567892 → 06901234567908（原对应 …）".
    void logLink(TDemoDM &dm, const Product &product, const QString &before, const QString &gtin,
        const std::optional<Product> &formerOwner)
    {
        QString details = productText(product) + QStringLiteral(" 产品标识：") + OperationLog::change(before, gtin);
        if (formerOwner)
            details += QStringLiteral("（原对应 %1）").arg(productText(*formerOwner));
        OperationLog::append(dm, OperationLog::kUdiLink, QString(), details);
    }

} // namespace

QString describe(const Product &p)
{
    QString text = p.xhgg.isEmpty() ? p.spmc : p.spmc + QLatin1Char(' ') + p.xhgg;
    QStringList more;
    for (const QString &s : { p.pzwj, p.sccj }) {
        if (!s.isEmpty())
            more << s;
    }
    if (!more.isEmpty())
        text += QStringLiteral("（") + more.join(QStringLiteral("，")) + QStringLiteral("）");
    return text;
}

TakenError::TakenError(const QString &gtin, const Product &owner)
    : QuvoError(QStringLiteral("产品标识%1已是“%2”的产品标识。").arg(gtin, describe(owner)))
    , m_gtin(gtin)
    , m_owner(owner)
{
}

QString TakenError::question() const
{
    return QStringLiteral("产品标识%1已是“%2”的产品标识。\n\n改为这个商品的产品标识吗？改了以后原来那个商品就没有产品标识了。")
        .arg(m_gtin, describe(m_owner));
}

void link(TDemoDM &dm, const QString &gtin, const Product &product, Taken taken)
{
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::MasterLists);
    // Two workstations linking the same identifier or product take turns.
    ServerLocks::lockTask(dm, QStringLiteral("udi"));
    const QString before = identifierOf(dm, product);
    if (before == gtin) {
        tx.commit();
        return;
    }
    const std::optional<Product> formerOwner = gtin.isEmpty() ? std::nullopt : productOf(dm, gtin);
    if (formerOwner && taken == Taken::Refuse)
        throw TakenError(gtin, *formerOwner);
    SqlStatement former = dm.statement(QStringLiteral("delete from x_cpbsb where ") + QLatin1String(kProductCondition));
    bindProduct(former, product);
    former.run();
    if (!gtin.isEmpty()) {
        dm.statement(QStringLiteral("delete from x_cpbsb where cpbs= :cpbs")).bind(QStringLiteral("cpbs"), gtin).run();
        SqlStatement add
            = dm.statement(QStringLiteral("insert into x_cpbsb(cpbs,spmc,xhgg,pzwj,sccj) values(:cpbs,:spmc,:xhgg,:pzwj,:sccj)"));
        bindProduct(add, product);
        if (add.bind(QStringLiteral("cpbs"), gtin).changed() != 1)
            throw DatabaseError(QStringLiteral("产品标识没有保存：%1").arg(gtin));
    }
    logLink(dm, product, before, gtin, formerOwner);
    tx.commit();
}

QString catalogueColumn()
{
    return QStringLiteral(",coalesce((select cpbs from x_cpbsb where x_cpbsb.spmc=x_spmcb.spmc and x_cpbsb.xhgg=x_spmcb.xhgg"
                          " and x_cpbsb.pzwj=x_spmcb.pzwj and x_cpbsb.sccj=x_spmcb.sccj),'') as cpbs");
}

LineFields lineFor(TDemoDM &dm, const Product &product, const Gs1::ElementString &scan, bool outbound)
{
    SqlStatement st = dm.statement(
        QStringLiteral("select * from x_spmcb where ") + QLatin1String(kProductCondition) + QStringLiteral(" order by iid desc"));
    bindProduct(st, product);
    QSqlQuery &q = st.exec();
    std::optional<QSqlRecord> newest;
    std::optional<QSqlRecord> same; // the scanned batch, as the catalogue writes it
    while (q.next()) {
        const QSqlRecord r = q.record();
        if (!newest)
            newest = r;
        if (!same && r.value(QStringLiteral("ph")).toString() == scan.batch
            && sameDate(r.value(QStringLiteral("yxrq")).toString(), scan.expiry)
            && sameDate(r.value(QStringLiteral("scrq")).toString(), scan.production))
            same = r;
    }
    const std::optional<QSqlRecord> &row = same ? same : newest;
    LineFields f;
    if (row) {
        f = LineFields::fromLine(*row);
        f.price = TextConv::shortestText(row->value(outbound ? QStringLiteral("dj") : QStringLiteral("jhdj")).toDouble());
        // The purchase price is not offered to an operator who may not see it.
        if (!outbound && !OperatorRights::has(dm, OperatorRights::Right::PurchasePrices))
            f.price.clear();
    } else {
        f.name = product.spmc;
        f.spec = product.xhgg;
        f.approval = product.pzwj;
        f.maker = product.sccj;
    }
    f.quantity.clear();
    f.amount.clear();
    if (!same) {
        f.batch = scan.batch;
        f.expiryDate = dateText(scan.expiry);
        f.productionDate = dateText(scan.production);
    }
    return f;
}

int findStock(TDemoDM &dm, const std::optional<Product> &product, const QString &batch)
{
    NamedQuery &q = *dm.qdcsp;
    q.close();
    QString sql = QStringLiteral("select * from x_jxcb where ph= :ph");
    if (product)
        sql += QStringLiteral(" and ") + QLatin1String(kProductCondition);
    q.setSql(sql + QStringLiteral(" order by spmc collate gbk ,xhgg,yxrq"));
    q.bind(QStringLiteral("ph"), batch);
    if (product) {
        q.bind(QStringLiteral("spmc"), product->spmc);
        q.bind(QStringLiteral("xhgg"), product->xhgg);
        q.bind(QStringLiteral("pzwj"), product->pzwj);
        q.bind(QStringLiteral("sccj"), product->sccj);
    }
    q.open();
    return q.count();
}

} // namespace Udi
