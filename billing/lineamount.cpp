#include "lineamount.h"

#include "errors.h"
#include "textconv.h"

#include <cmath>

QString lineAmount(const QString &price, const QString &quantity, int places)
{
    if (price.isEmpty() || quantity.isEmpty())
        return {};
    try {
        return TextConv::shortestText(lineAmountOf(TextConv::toFloat(price), TextConv::toFloat(quantity), places));
    } catch (const ConversionError &) {
        return {};
    }
}

double lineAmountOf(double price, double quantity, int places)
{
    return TextConv::roundHalfEven(price * quantity, places);
}

bool lineAmountAgrees(double price, double quantity, double amount, int places)
{
    const double expected = lineAmountOf(price, quantity, places);
    return std::abs(expected - amount) <= 1e-9 * std::max(1.0, std::abs(expected));
}

QString lineAmountMismatch(int row, const QString &name, const QString &spec, double price, double quantity,
    double amount, int places)
{
    const QString line = row > 0 ? QStringLiteral("第%1行 ").arg(row) : QString();
    return QStringLiteral("%1%2 %3：单价%4 × 数量%5 = %6，金额却是%7，金额必须等于单价乘数量。")
        .arg(line, name, spec, TextConv::shortestText(price), TextConv::shortestText(quantity),
            TextConv::shortestText(lineAmountOf(price, quantity, places)), TextConv::shortestText(amount));
}
