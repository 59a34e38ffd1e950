#include "sqlfunctions.h"

#include "expiry.h"
#include "gbkcollation.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace SqlFunctions {

namespace {

    // ---- expiry_date(text) and expiry_days(text, today) -------------------

    // SQLite: Expiry::parse itself.
    void sqliteExpiryDate(sqlite3_context *context, int, sqlite3_value **argv)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        const std::optional<QDate> date = text ? Expiry::parse(QString::fromUtf8(text)) : std::nullopt;
        if (!date) {
            sqlite3_result_null(context);
            return;
        }
        const QByteArray iso = date->toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        sqlite3_result_text(context, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
    }

    void sqliteExpiryDays(sqlite3_context *context, int, sqlite3_value **argv)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        const auto *today = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
        const std::optional<QDate> date = text ? Expiry::parse(QString::fromUtf8(text)) : std::nullopt;
        const QDate from = today ? QDate::fromString(QString::fromUtf8(today), QStringLiteral("yyyy-MM-dd")) : QDate();
        if (!date || !from.isValid()) {
            sqlite3_result_null(context);
            return;
        }
        sqlite3_result_int64(context, from.daysTo(*date));
    }

    // PostgreSQL: Expiry::parse in SQL, form for form: "yyyy-M-d" with one of
    // "-", "." or "/", "yyyyMMdd", "yyyy年M月d日", and the month forms "yyyy-M"
    // ("." "/"), "yyyyMM", "yyyy年M月" as the month's last day; spaces (also
    // U+3000) around; NULL for anything else or a day that does not exist.
    const char *const kServerExpiryDate = R"(CREATE OR REPLACE FUNCTION expiry_date(t text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  sp constant text := '[ \t\u3000]*';
  m text[];
  d date;
BEGIN
  m := regexp_match(t, '^' || sp || '([0-9]{4})([-./])([0-9]{1,2})\2([0-9]{1,2})' || sp || '$');
  IF m IS NOT NULL THEN
    m := ARRAY[m[1], m[3], m[4]];
  ELSE
    m := regexp_match(t, '^' || sp || '([0-9]{4})([0-9]{2})([0-9]{2})' || sp || '$');
  END IF;
  IF m IS NULL THEN
    m := regexp_match(t, '^' || sp || '([0-9]{4})' || sp || '年' || sp || '([0-9]{1,2})' || sp || '月' || sp
      || '([0-9]{1,2})' || sp || '日' || sp || '$');
  END IF;
  IF m IS NULL THEN
    m := regexp_match(t, '^' || sp || '([0-9]{4})[-./]([0-9]{1,2})' || sp || '$');
    IF m IS NULL THEN
      m := regexp_match(t, '^' || sp || '([0-9]{4})([0-9]{2})' || sp || '$');
    END IF;
    IF m IS NULL THEN
      m := regexp_match(t, '^' || sp || '([0-9]{4})' || sp || '年' || sp || '([0-9]{1,2})' || sp || '月' || sp || '$');
    END IF;
    IF m IS NULL THEN RETURN NULL; END IF;
    m := ARRAY[m[1], m[2], NULL];
  END IF;
  BEGIN
    IF m[3] IS NULL THEN
      d := make_date(m[1]::int, m[2]::int, 1) + interval '1 month' - interval '1 day';
    ELSE
      d := make_date(m[1]::int, m[2]::int, m[3]::int);
    END IF;
    RETURN to_char(d, 'YYYY-MM-DD');
  EXCEPTION WHEN others THEN
    RETURN NULL;
  END;
END $$)";

    const char *const kServerExpiryDays = R"(CREATE OR REPLACE FUNCTION expiry_days(t text, today text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT expiry_date(t)::date - to_date(today, 'YYYY-MM-DD') $$)";

    // ---- collate gbk ------------------------------------------------------
    // SQLite: compareGbk (gbkcollation.cpp), registered by registerGbkCollation.
    // PostgreSQL: pinyin order for Chinese, with Latin letters before Chinese
    // and symbols (signs beyond GBK) after it, as the GBK order has them.
    const char *const kServerCollation
        = "CREATE COLLATION IF NOT EXISTS quvo_zh (provider = icu, locale = 'zh-u-kr-latn-hani-symbol')";

} // namespace

bool registerOn(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    return registerGbkCollation(db) && registerOn(*static_cast<sqlite3 *const *>(handle.constData()));
}

bool registerOn(sqlite3 *connection)
{
    return connection
        && sqlite3_create_function_v2(connection, "expiry_date", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqliteExpiryDate,
               nullptr, nullptr, nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(connection, "expiry_days", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqliteExpiryDays,
               nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

QString serverCollation()
{
    return QString::fromUtf8(kServerCollation);
}

QStringList serverFunctions()
{
    return { QString::fromUtf8(kServerExpiryDate), QString::fromUtf8(kServerExpiryDays) };
}

} // namespace SqlFunctions
