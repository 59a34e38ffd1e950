#pragma once

#include <QString>

// Makes a new, empty database file: the schema and the super user "005".
// Refuses to touch a file that already exists. On failure returns false and
// puts the reason into *error.
bool createNewDatabase(const QString &file, const QString &superUserPassword, QString *error);

struct ServerSettings;

// Makes the tables, indexes and the super user in an empty PostgreSQL
// database. Refuses a database that already has tables.
bool createServerDatabase(const ServerSettings &server, const QString &superUserPassword, QString *error);

class QSqlDatabase;

// The tables and indexes for the connection's engine, inside the caller's transaction.
bool createSchema(QSqlDatabase &db, QString *error);

// The schema's statements, one per element, as shipped in schema/schema.sql.
QStringList schemaStatements();
