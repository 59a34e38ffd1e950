#pragma once

#include <QString>

class QSqlError;

// The text of a database error as the user sees it: the database's own message,
// after a plain explanation when the fault is the file's or the disk's (full,
// read-only, held by another program, damaged).
QString databaseMessage(const QSqlError &error);
// That plain explanation for an SQLite result code, or an empty text.
QString plainReason(int sqliteCode);
// The same for a PostgreSQL SQLSTATE (full disk, serialization failure, lost connection).
QString serverReason(const QString &sqlstate);
