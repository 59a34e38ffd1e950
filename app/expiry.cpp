#include "expiry.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

namespace Expiry {

std::optional<QDate> parse(const QString &text)
{
    static const QRegularExpression separated(QStringLiteral("^\\s*(\\d{4})([-./])(\\d{1,2})\\2(\\d{1,2})\\s*$"));
    static const QRegularExpression compact(QStringLiteral("^\\s*(\\d{4})(\\d{2})(\\d{2})\\s*$"));
    QRegularExpressionMatch m = separated.match(text);
    int y = 0, mo = 0, d = 0;
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(3).toInt();
        d = m.captured(4).toInt();
    } else if (m = compact.match(text); m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else {
        return std::nullopt;
    }
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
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
    sqlite3_result_text(context, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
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
    return connection
        && sqlite3_create_function_v2(connection, "expiry_date", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, expiryDate,
               nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

} // namespace Expiry
