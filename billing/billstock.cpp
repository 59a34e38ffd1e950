#include "billstock.h"

#include "batchrows.h"
#include "billfields.h"
#include "pinyin.h"
#include "tdemodm.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {

using Table = BatchKey::Table;

// "d is the first line of its batch" over the draft, `where` choosing the lines
// that count: one grouping of the draft, not a search of it for every line.
QString firstLineOfBatch(const QString &where = QString())
{
    const QString key = BatchKey::columns(QStringLiteral("l"), Table::Lines);
    return QStringLiteral("d.iid in (select min(l.iid) from x_djmxlsb l") + where + QStringLiteral(" group by ") + key
        + QStringLiteral(")");
}

// Moves stock by the lines of `lines` (bill lines named d), summed per batch
// as `quantity`: one statement.
int move(TDemoDM &dm, const QString &lines, const QString &quantity, const QString &billNumber)
{
    const QString key = BatchKey::columns(QStringLiteral("d"), Table::Lines);
    SqlStatement st = dm.statement(QStringLiteral("update x_jxcb set sl=sl+m.q,je=je+m.q*coalesce((select p.jhdj from x_spmcb p where ")
        + BatchKey::join(QStringLiteral("p"), QStringLiteral("x_jxcb")) + QStringLiteral(" limit 1), 0) from (select ") + key
        + QStringLiteral(", ") + quantity + QStringLiteral(" as q from ") + lines + QStringLiteral(" group by ") + key
        + QStringLiteral(") m where ") + BatchKey::join(QStringLiteral("x_jxcb"), Table::Batches, QStringLiteral("m"), Table::Lines));
    if (!billNumber.isNull())
        st.bind(QStringLiteral("djh"), billNumber).bind(QStringLiteral("djh1"), billNumber);
    return st.changed();
}

} // namespace

namespace BillStock {

void ensureBatchRows(TDemoDM &dm, bool outbound)
{
    const QString d = QStringLiteral("d");
    // New to the catalogue: usually none, each its own rows as BatchRows makes them.
    SqlStatement unknown = dm.statement(QStringLiteral("select d.* from x_djmxlsb d where ") + firstLineOfBatch()
        + QStringLiteral(" and not exists (select 1 from x_spmcb s where ")
        + BatchKey::join(QStringLiteral("s"), Table::Batches, d, Table::Lines) + QStringLiteral(") order by d.iid"));
    QList<QSqlRecord> lines;
    QSqlQuery &q = unknown.exec();
    while (q.next())
        lines.append(q.record());
    q.finish();
    for (const QSqlRecord &line : lines) {
        const double price = line.value(QStringLiteral("dj")).toDouble();
        const QString name = line.value(QStringLiteral("spmc")).toString();
        // A new batch is sold at its product's price: a purchase price is not
        // one, nor is the price one customer got.
        const double salePrice = productSalePrice(dm, name, line.value(QStringLiteral("xhgg")).toString());
        BatchRows::put(dm, BatchKey::fromRecord(line),
            { line.value(QStringLiteral("dw")).toString(), line.value(QStringLiteral("jx")).toString(),
                Pinyin::initials(name), salePrice, outbound ? 0.0 : price });
    }
    // A catalogue batch without a stock row still gets one: its movement is
    // kept. The batch index is unique: a row another workstation made meanwhile is kept.
    dm.statement(QStringLiteral("insert into x_jxcb(spmc,xhgg,dw,jx,sl,je,ph,yxrq,pzwj,sccj,scrq) "
                                "select d.spmc,d.xhgg,d.dw,d.jx,0,0,d.ph,d.yxrq,d.zl,d.sccj,d.scrq from x_djmxlsb d where ")
        + firstLineOfBatch() + QStringLiteral(" and not exists (select 1 from x_jxcb s where ")
        + BatchKey::join(QStringLiteral("s"), Table::Batches, d, Table::Lines) + QStringLiteral(") order by d.iid on conflict do nothing"))
        .runLater();
}

double productSalePrice(TDemoDM &dm, const QString &name, const QString &spec)
{
    SqlStatement st = dm.statement(
        QStringLiteral("select dj from x_spmcb where spmc= :spmc and xhgg= :xhgg and dj<>0 order by iid desc limit 1"));
    st.bind(QStringLiteral("spmc"), name).bind(QStringLiteral("xhgg"), spec);
    return st.scalar().toDouble();
}

int moveDraft(TDemoDM &dm, int sign)
{
    return move(dm, QStringLiteral("x_djmxlsb d"),
        sign > 0 ? QStringLiteral("sum(d.sl)") : QStringLiteral("-sum(d.sl)"), QString());
}

int reverseSaved(TDemoDM &dm, const QString &billNumber)
{
    // The type of the bill's first line decides for all of them.
    return move(dm, QStringLiteral("x_djmxb d where d.djh= :djh"),
        QStringLiteral("sum(d.sl)*(case when (select f.djlx from x_djmxb f where f.djh= :djh1 order by f.iid limit 1)="
                       "'出库单' then 1 else -1 end)"),
        billNumber);
}

std::optional<BatchKey> firstWithoutStock(TDemoDM &dm, QList<BatchKey> keys)
{
    std::sort(keys.begin(), keys.end());
    SqlStatement st = dm.statement(QStringLiteral("select count(*) from x_jxcb where ") + BatchKey::condition());
    for (const BatchKey &key : keys) {
        key.bind(st);
        if (st.scalar().toInt() == 0)
            return key;
    }
    return std::nullopt;
}

} // namespace BillStock
