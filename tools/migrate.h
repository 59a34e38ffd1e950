#pragma once

#include "progress.h"

#include <QString>

struct ServerSettings;

// Moves a one-computer database file onto a PostgreSQL server: the schema and
// every table's rows into an empty database, in one transaction, committed
// only when each table's row count and the sums of its number columns agree
// with the file's. The file is only read, all of it inside one read
// transaction: the copy and its checks are the file at one moment. False, with the reason, when nothing
// was committed. `progress` counts the rows copied out of all the file's rows.
bool migrateToServer(
    const QString &file, const ServerSettings &server, QString *report, QString *error, Progress &progress = Progress::none());
