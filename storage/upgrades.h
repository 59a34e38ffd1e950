#pragma once

#include "sqldialect.h"

#include <QString>
#include <QStringList>

class QSqlDatabase;

// The schema version of a database and the steps that bring an older one up to
// the program's. SQLite records the version in the file's header (PRAGMA
// user_version), a server in the one-row table quvo_schema_version; a database
// made before versions were recorded is version 0.
//
// Adding a step: append it to the list in upgrades.cpp with its statements for
// both engines (an empty list where an engine needs nothing), make a new
// database give the same result (schema/schema.sql, SqlDialect::schema or
// SqlFunctions), and extend the upgrade tests. Steps are never changed or
// removed once released: a database somewhere is at every version.
namespace SchemaUpgrades {

// The version this program makes and works with: the number of steps.
int currentVersion();

// The version whose step is named `what` ("多音字的其他助记符"); -1 when none is.
int versionBringing(const char *what);

// The version the database records; -1 when it cannot be read.
int versionOf(const QSqlDatabase &db);

// The statements that record `version`; `fresh`: on a database that has no
// record yet (a server's table is made).
QStringList recordVersion(SqlDialect::Engine engine, int version, bool fresh);

// Runs the steps the database lacks in order, each in a transaction of its own
// that also records its version; on a server one workstation at a time. False,
// with the reason, when a step failed: that step left nothing behind.
bool upgrade(QSqlDatabase &db, QString *error);

} // namespace SchemaUpgrades
