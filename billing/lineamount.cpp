#include "lineamount.h"

#include "errors.h"
#include "textconv.h"

std::optional<QString> lineAmount(const QString &price, const QString &quantity, int places)
{
    auto given = [](const QString &s) { return !s.isEmpty() && s != QLatin1String("0"); };
    if (!given(price) || !given(quantity))
        return std::nullopt;
    try {
        const double amount = TextConv::toFloat(price) * TextConv::toFloat(quantity);
        return TextConv::shortestText(TextConv::roundHalfEven(amount, places));
    } catch (const ConversionError &) {
        return std::nullopt;
    }
}
