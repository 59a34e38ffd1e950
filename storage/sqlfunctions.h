#pragma once

#include <QStringList>

class QSqlDatabase;
struct sqlite3;

// The SQL functions and collations the program's statements use, each defined
// here once per engine, side by side:
//   expiry_date(text)        the expiry text as "yyyy-MM-dd" (Expiry::parse), or NULL;
//   expiry_days(text, today) the days from today "yyyy-MM-dd" to that date, or NULL;
//   collate gbk              Chinese names in GBK order (compareGbk); on the
//                            server the ICU collation quvo_zh, which SqlDialect::adapt
//                            puts in its place.
// SQLite gets them on each connection (registered C functions); PostgreSQL keeps
// them in the database (made with a new database, replaced by an upgrade step
// when they change).
namespace SqlFunctions {

// Registers the functions and the collation on an open SQLite connection.
// False when the driver gives no handle.
bool registerOn(const QSqlDatabase &db);
// The functions alone, on a connection of SQLite's own interface.
bool registerOn(sqlite3 *connection);

// The server's collation, made with a new database.
QString serverCollation();
// The server's functions as "CREATE OR REPLACE" statements.
QStringList serverFunctions();

} // namespace SqlFunctions
