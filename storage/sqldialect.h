#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// What differs between the two database engines, written once: the pages and
// operations write plain SQL as SQLite runs it, and statements for PostgreSQL
// pass through adapt() on their way to the server.
//   - Start-of-text and part-of-text searches ("like") ignore the case of
//     Latin letters on both: ILIKE on PostgreSQL.
//   - Chinese name order: the "gbk" collation on SQLite, the ICU collation
//     quvo_zh (pinyin, Latin letters first) on PostgreSQL.
//   - iid columns: AUTOINCREMENT on SQLite, identity columns on PostgreSQL.
//   - Dates are "yyyy-MM-dd" text on both; expiry_date() and expiry_days() are
//     registered functions on SQLite and schema functions on PostgreSQL, both
//     in sqlfunctions.h.
namespace SqlDialect {

enum class Engine { SQLite, PostgreSQL };

Engine engineOf(const QSqlDatabase &db);

// A statement for the engine.
QString adapt(const QString &sql, Engine engine);

// PostgreSQL's indexes for the case-insensitive start-of-text searches
// (lower(col) text_pattern_ops), made with a new database and by an upgrade
// step on an older one.
QStringList searchIndexes();

// Statements of schema/schema.sql (tables and indexes) for the engine.
QStringList tables(const QStringList &statements, Engine engine);

// The server's start-of-text index of the other initials (x_dyzjb.zjh); the
// table itself and its file index are schema/schema.sql's.
QString alternativeInitialsSearchIndex();

// The schema's statements (as schema/schema.sql has them) for the engine,
// with what the engine needs besides (PostgreSQL's collation and functions).
QStringList schema(const QStringList &statements, Engine engine);

} // namespace SqlDialect
