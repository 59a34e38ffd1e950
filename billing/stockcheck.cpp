#include "stockcheck.h"

#include "namedquery.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QSqlRecord>
#include <algorithm>

namespace StockCheck {

namespace {

// Quantities are REAL: a sum of decimals may miss an equal stock by a rounding step.
constexpr double kTolerance = 1e-9;

// Bill lines keep the approval number as zl; the key binds it as :pzwj.
QString lineCondition()
{
    return BatchKey::condition(BatchKey::Table::Lines);
}

double number(SqlStatement &st)
{
    return st.scalar().toDouble();
}

} // namespace

Availability of(TDemoDM &dm, const BatchKey &key, const QString &billNumber, qint64 exceptLine)
{
    Availability a;
    SqlStatement stock = dm.statement(QStringLiteral("select sl from x_jxcb where ") + BatchKey::condition());
    key.bind(stock);
    a.stock = number(stock);

    // Re-saving undoes the saved version first: what it took comes back (an
    // inbound version's goods go again).
    SqlStatement saved = dm.statement(
        QStringLiteral("select sum(case when djlx='入库单' then -sl else sl end) from x_djmxb where djh= :djh and ")
        + lineCondition());
    key.bind(saved);
    saved.bind(QStringLiteral("djh"), billNumber);
    a.savedBill = number(saved);

    // Every other draft line leaves with this bill, whatever type it was entered under.
    SqlStatement others
        = dm.statement(QStringLiteral("select sum(sl) from x_djmxlsb where iid<> :iid and ") + lineCondition());
    key.bind(others);
    others.bind(QStringLiteral("iid"), exceptLine);
    a.otherLines = number(others);
    return a;
}

QList<DraftBatch> ofDraft(TDemoDM &dm, const QString &billNumber)
{
    // One statement for every batch of the draft, read as of() reads one, for
    // the batch's last line: the saved bill's lines are summed once through
    // its number, not looked up batch by batch.
    using Table = BatchKey::Table;
    const QString d = QStringLiteral("d");
    const QString key = BatchKey::columns(QStringLiteral("x"), Table::Lines);
    SqlStatement st = dm.statement(QStringLiteral("with g as (select ") + BatchKey::columns(QStringLiteral("l"), Table::Lines)
        + QStringLiteral(", max(l.iid) as last from x_djmxlsb l group by ") + BatchKey::columns(QStringLiteral("l"), Table::Lines)
        + QStringLiteral(") select d.*, s.sl as stock_now, b.saved as saved_bill, o.others as other_lines from g"
                         " join x_djmxlsb d on d.iid=g.last left join x_jxcb s on ")
        + BatchKey::join(QStringLiteral("s"), Table::Batches, d, Table::Lines) + QStringLiteral(" left join (select ") + key
        + QStringLiteral(", sum(case when x.djlx='入库单' then -x.sl else x.sl end) as saved from x_djmxb x where x.djh= :djh"
                         " group by ")
        + key + QStringLiteral(") b on ") + BatchKey::join(QStringLiteral("b"), Table::Lines, d, Table::Lines)
        + QStringLiteral(" left join (select ") + key
        + QStringLiteral(", sum(x.sl) as others from x_djmxlsb x join g on ")
        + BatchKey::join(QStringLiteral("x"), Table::Lines, QStringLiteral("g"), Table::Lines)
        + QStringLiteral(" where x.iid<>g.last group by ") + key + QStringLiteral(") o on ")
        + BatchKey::join(QStringLiteral("o"), Table::Lines, d, Table::Lines));
    st.bind(QStringLiteral("djh"), billNumber);
    QList<DraftBatch> out;
    for (const QSqlRecord &r : st.records()) {
        DraftBatch b { BatchKey::fromRecord(r), r.value(QStringLiteral("sl")).toDouble(), {} };
        b.availability.stock = r.value(QStringLiteral("stock_now")).toDouble();
        b.availability.savedBill = r.value(QStringLiteral("saved_bill")).toDouble();
        b.availability.otherLines = r.value(QStringLiteral("other_lines")).toDouble();
        out.append(b);
    }
    std::sort(out.begin(), out.end(), [](const DraftBatch &a, const DraftBatch &b) { return a.key < b.key; });
    return out;
}

bool exceeds(double quantity, const Availability &a)
{
    if (quantity <= a.available() + kTolerance)
        return false;
    // A re-saved bill that took stock may keep taking what it took, however
    // the stock stands now; anything else beyond the stock is refused.
    return a.savedBill <= kTolerance || quantity + a.otherLines > a.savedBill + kTolerance;
}

namespace {

QString figures(const BatchKey &key, const Availability &a)
{
    QString text = QStringLiteral("批号%1：库存%2").arg(key.ph, TextConv::shortestText(a.stock));
    if (a.savedBill > 0)
        text += QStringLiteral("，原单据已出库%1").arg(TextConv::shortestText(a.savedBill));
    else if (a.savedBill < 0)
        text += QStringLiteral("，原单据入库%1").arg(TextConv::shortestText(-a.savedBill));
    if (a.otherLines != 0)
        text += QStringLiteral("，本单其他行已有%1").arg(TextConv::shortestText(a.otherLines));
    return text + QStringLiteral("。");
}

} // namespace

QString refusal(const BatchKey &key, const Availability &a)
{
    return refusal({ { key, a } });
}

QString refusal(const QList<std::pair<BatchKey, Availability>> &refused)
{
    QString text = kRefused;
    for (const auto &[key, a] : refused)
        text += QLatin1Char('\n') + figures(key, a);
    return text;
}

} // namespace StockCheck
