/*
 * Reads expiry labels typed as full dates or as months and classes them against today. The same
 * reader is registered as two SQLite functions so queries can use it. parse tries six anchored
 * patterns in turn, and of turns its result into a state. Registration works only on a connection
 * whose driver handle is a sqlite3 pointer.
 */
#include "expiry.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

namespace Expiry {

std::optional<QDate> parse(const QString &text)
{
    // Digits and spaces spelled out: "\d" and "\s" would also take full-width
    // digits and other spaces, which the server's twin of this reader reads otherwise.
#define SP "[ \\t\\x{3000}]*"
#define Y "([0-9]{4})"
#define M "([0-9]{1,2})"
    // The backreference makes both separators equal: "2024-5-1" and "2024.05.01" match,
    // "2024-05/01" does not. The captures are year 1, separator 2, month 3 and day 4.
    static const QRegularExpression separated(QStringLiteral("^" SP Y "([-./])" M "\\2" M SP "$"));
    static const QRegularExpression compact(QStringLiteral("^" SP Y "([0-9]{2})([0-9]{2})" SP "$"));
    static const QRegularExpression chinese(QStringLiteral("^" SP Y SP "年" SP M SP "月" SP M SP "日" SP "$"));
    static const QRegularExpression monthSeparated(QStringLiteral("^" SP Y "[-./]" M SP "$"));
    static const QRegularExpression monthCompact(QStringLiteral("^" SP Y "([0-9]{2})" SP "$"));
    static const QRegularExpression monthChinese(QStringLiteral("^" SP Y SP "年" SP M SP "月" SP "$"));
#undef SP
#undef Y
#undef M
    // A day index of 0 marks a month-only form. Out-of-range numbers such as month 13 give no
    // date, and the remaining patterns are then not tried.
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
    // Month-only forms come after the full dates: "2024-02" gives 2024-02-01 plus 28 days, that is
    // 2024-02-29.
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
    // A date equal to today is Soon, not Expired. With today 2024-05-01 and warnDays 30,
    // 2024-05-31 is Soon and 2024-06-01 is Fine.
    return *date <= today.addDays(warnDays) ? State::Soon : State::Fine;
}

namespace {

void expiryDate(sqlite3_context *context, int, sqlite3_value **argv)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const std::optional<QDate> date = text ? parse(QString::fromUtf8(text)) : std::nullopt;
    if (!date) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray iso = date->toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    // SQLITE_TRANSIENT makes SQLite copy the text, since iso is freed on return.
    sqlite3_result_text(context, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
}

void expiryDays(sqlite3_context *context, int, sqlite3_value **argv)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const auto *today = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const std::optional<QDate> date = text ? parse(QString::fromUtf8(text)) : std::nullopt;
    // Today comes in as the second argument, not from the clock, which keeps the function
    // deterministic as registered. A malformed today gives NULL.
    const QDate from = today ? QDate::fromString(QString::fromUtf8(today), QStringLiteral("yyyy-MM-dd")) : QDate();
    if (!date || !from.isValid()) {
        sqlite3_result_null(context);
        return;
    }
    // The result is negative once expired: today 2024-05-01 and label "2024-04" (read as
    // 2024-04-30) give -1.
    sqlite3_result_int64(context, from.daysTo(*date));
}

} // namespace

bool registerSqlFunction(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    return registerSqlFunction(*static_cast<sqlite3 *const *>(handle.constData()));
}

bool registerSqlFunction(sqlite3 *connection)
{
    // A null handle gives false, and the second function is registered only when the first
    // succeeded.
    return connection
        && sqlite3_create_function_v2(connection, "expiry_date", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, expiryDate,
               nullptr, nullptr, nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(connection, "expiry_days", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, expiryDays,
               nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

} // namespace Expiry
