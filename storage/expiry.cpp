#include "expiry.h"

#include <QRegularExpression>

namespace Expiry {

std::optional<QDate> parse(const QString &text)
{
    // Digits and spaces spelled out: "\d" and "\s" would also take full-width
    // digits and other spaces, which the server's twin of this reader reads otherwise.
#define SP "[ \\t\\x{3000}]*"
#define Y "([0-9]{4})"
#define M "([0-9]{1,2})"
    static const QRegularExpression separated(QStringLiteral("^" SP Y "([-./])" M "\\2" M SP "$"));
    static const QRegularExpression compact(QStringLiteral("^" SP Y "([0-9]{2})([0-9]{2})" SP "$"));
    static const QRegularExpression chinese(QStringLiteral("^" SP Y SP "年" SP M SP "月" SP M SP "日" SP "$"));
    static const QRegularExpression monthSeparated(QStringLiteral("^" SP Y "[-./]" M SP "$"));
    static const QRegularExpression monthCompact(QStringLiteral("^" SP Y "([0-9]{2})" SP "$"));
    static const QRegularExpression monthChinese(QStringLiteral("^" SP Y SP "年" SP M SP "月" SP "$"));
#undef SP
#undef Y
#undef M
    auto date = [](const QRegularExpressionMatch &m, int year, int month, int day) -> std::optional<QDate> {
        const QDate d(m.captured(year).toInt(), m.captured(month).toInt(), day ? m.captured(day).toInt() : 1);
        if (!d.isValid())
            return std::nullopt;
        // A label with a month only means the end of that month.
        return day ? d : d.addDays(d.daysInMonth() - 1);
    };
    if (const auto m = separated.match(text); m.hasMatch())
        return date(m, 1, 3, 4);
    if (const auto m = compact.match(text); m.hasMatch())
        return date(m, 1, 2, 3);
    if (const auto m = chinese.match(text); m.hasMatch())
        return date(m, 1, 2, 3);
    if (const auto m = monthSeparated.match(text); m.hasMatch())
        return date(m, 1, 2, 0);
    if (const auto m = monthCompact.match(text); m.hasMatch())
        return date(m, 1, 2, 0);
    if (const auto m = monthChinese.match(text); m.hasMatch())
        return date(m, 1, 2, 0);
    return std::nullopt;
}

State of(const QString &text, const QDate &today, int warnDays)
{
    const std::optional<QDate> date = parse(text);
    if (!date)
        return State::Unknown;
    if (*date < today)
        return State::Expired;
    return *date <= today.addDays(warnDays) ? State::Soon : State::Fine;
}

} // namespace Expiry
