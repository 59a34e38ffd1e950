#pragma once

#include <QString>

// Makes a new, empty database file: the schema (at the current schema
// version) and the super user "005".
// Refuses to touch a file that already exists. On failure returns false and
// puts the reason into *error.
bool createNewDatabase(const QString &file, const QString &superUserPassword, QString *error);

struct ServerSettings;

// Makes the tables, indexes and the super user in an empty PostgreSQL
// database. Refuses a database that already has tables.
bool createServerDatabase(const ServerSettings &server, const QString &superUserPassword, QString *error);
