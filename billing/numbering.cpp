#include "numbering.h"

#include "errors.h"
#include "tdemodm.h"
#include "textconv.h"

#include <algorithm>

namespace {

// The largest stored number with `prefix`, or an empty text when there is none.
QString largestWithPrefix(TDemoDM &dm, const QString &sql, const QString &param, const QString &prefix)
{
    SqlStatement st = dm.statement(sql);
    st.bind(param, prefix + QLatin1Char('%'));
    const QVariant max = st.scalar(QStringLiteral("expr1000"));
    return max.isNull() ? QString() : max.toString();
}

QString nextInSequence(const QString &largest, int from, int width, const QString &usedUp)
{
    const int next = TextConv::toInt(largest.mid(from, width)) + 1;
    QString digits = QString::number(next);
    if (digits.size() > width)
        throw QuvoError(usedUp);
    return digits.rightJustified(width, QLatin1Char('0'));
}

} // namespace

namespace Numbering {

QString nextBillNumber(TDemoDM &dm, const QDate &today)
{
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    // A number stays used after its bill: receipts outlive a cleared bill (the
    // next bill of that number would take them over), a void bill and a cleared
    // one's number are kept, and GSP records name their bill by its number.
    SqlStatement st = dm.statement(QStringLiteral(
        "select max(n) as expr1000 from ("
        " select max(djh) as n from x_djmxb where djh like :p"
        " union all select max(qkdh) as n from x_hkb where qkdh like :p"
        " union all select max(djh) as n from x_zfdjhzb where djh>= :lo and djh<= :hi"
        " union all select max(djh) as n from x_qcdjh where djh>= :lo and djh<= :hi"
        " union all select max(djh) as n from x_ysjl where djh>= :lo and djh<= :hi"
        " union all select max(djh) as n from x_ckfh where djh>= :lo and djh<= :hi) u"));
    st.bind(QStringLiteral("p"), day + QLatin1Char('%'))
        .bind(QStringLiteral("lo"), day + QStringLiteral("000000"))
        .bind(QStringLiteral("hi"), day + QStringLiteral("999999"));
    const QVariant largest = st.scalar(QStringLiteral("expr1000"));
    if (largest.isNull())
        return day + QStringLiteral("000001");
    return day
        + nextInSequence(largest.toString(), 8, 6,
            QStringLiteral("今天的单据号已经用完（每天最多999999张单据），不能再开新单据！"));
}

QString nextReceiptNumber(TDemoDM &dm, const QDate &today)
{
    const QString prefix = QStringLiteral("HK") + today.toString(QStringLiteral("yyMMdd")) + QStringLiteral("001");
    const QString max = largestWithPrefix(dm,
        QStringLiteral("select max(zddh) as expr1000 from x_hkb where zddh like :zddh"), QStringLiteral("zddh"), prefix);
    if (max.isEmpty())
        return prefix + QStringLiteral("00001");
    return prefix
        + nextInSequence(max, 11, 5, QStringLiteral("今天的收付款单号已经用完（每天最多99999笔），不能再登记！"));
}

QString following(const QString &number, int prefix)
{
    bool digits = false;
    const int serial = number.mid(prefix).toInt(&digits);
    const qsizetype width = number.size() - prefix;
    const QString next = QString::number(serial + 1).rightJustified(width, QLatin1Char('0'));
    return digits && width > 0 && next.size() == width ? number.left(prefix) + next : QString();
}

} // namespace Numbering
