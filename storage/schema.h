#pragma once

#include <QStringList>

class QSqlDatabase;

// The schema of a new database, for either engine.
namespace Schema {

// The schema's statements, one per element, as shipped in schema/schema.sql.
QStringList statements();

// The tables, indexes, collation and functions for the connection's engine,
// and the record of the current schema version, inside the caller's
// transaction. False, with the reason, on the first statement that fails.
bool create(QSqlDatabase &db, QString *error);

} // namespace Schema
