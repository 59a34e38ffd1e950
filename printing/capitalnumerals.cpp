#include "capitalnumerals.h"

#include "errors.h"
#include "textconv.h"

#include <cmath>

namespace {

const QString kNumerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Units after a non-zero digit by its position from the units digit.
const QString kUnits = QStringLiteral("元拾佰仟万拾佰仟亿拾佰仟万拾佰仟");

} // namespace

namespace CapitalNumerals {

QString ofText(const QString &digits)
{
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? digits : digits.left(dot);
    const QString fraction = dot < 0 ? QString() : digits.mid(dot + 1);
    const qsizetype m = whole.size();
    if (m > kUnits.size())
        throw ConversionError(QStringLiteral("金额%1太大，不能写成大写金额（最多%2位整数）").arg(digits).arg(kUnits.size()));
    QString r;
    QString pendingZero;
    for (qsizetype i = 0; i < m; ++i) {
        const int d = whole.at(i).digitValue();
        const qsizetype p = m - 1 - i;
        if (d > 0) {
            r += pendingZero + kNumerals.at(d) + kUnits.at(p);
            pendingZero.clear();
            continue;
        }
        pendingZero = QStringLiteral("零");
        // A group of ten thousands or hundred millions that ends in zeros still names its unit.
        if (p == 8)
            r += QStringLiteral("亿");
        if ((p == 4 || p == 12) && !r.endsWith(QStringLiteral("亿")))
            r += QStringLiteral("万");
        if (p == 0)
            r += QStringLiteral("元");
    }
    for (qsizetype i = 0; i < fraction.size(); ++i) {
        const int d = fraction.at(i).digitValue();
        if (d > 0) {
            const QString unit = i == 0 ? QStringLiteral("角") : (i == 1 ? QStringLiteral("分") : QString());
            if (!pendingZero.isEmpty() && unit != QStringLiteral("角"))
                r += QStringLiteral("零");
            r += kNumerals.at(d) + unit;
            pendingZero.clear();
        } else {
            pendingZero = QStringLiteral("零");
        }
    }
    return r.contains(QStringLiteral("分")) ? r : r + QStringLiteral("整");
}

QString amount(double amount)
{
    // Whole 分 as plain digits: "1234.5", "100", "0.05".
    QString digits = TextConv::centsText(std::fabs(amount));
    while (digits.endsWith(QLatin1Char('0')) && digits.contains(QLatin1Char('.')))
        digits.chop(1);
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    const QString text = ofText(digits);
    return amount < 0 && digits != QLatin1String("0") ? QStringLiteral("负") + text : text;
}

} // namespace CapitalNumerals
