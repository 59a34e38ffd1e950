#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// The one way a value from outside reaches a statement: as a bound parameter.
// Text is never bound as NULL (NULL equals nothing and would break the
// seven-column batch key), dates are bound as "yyyy-MM-dd" text, numbers as REAL.
// Text with half of a UTF-16 surrogate pair, which no engine can store (it
// would arrive as "?"), throws QuvoError.
class SqlValue {
public:
    SqlValue(const QString &text);
    SqlValue(const char *text);
    SqlValue(const QDate &date);
    SqlValue(double number);
    SqlValue(int number);
    SqlValue(qint64 number);

    const QVariant &variant() const { return m_value; }

private:
    QVariant m_value;
};

void bindParam(QSqlQuery &query, const QString &name, const SqlValue &value);

class QSqlDriver;

// Values by placeholder, each name with its leading ':'.
using BoundValues = QList<QPair<QString, QVariant>>;
// Binds `name` (with or without its ':') in `values`, replacing an earlier value.
void bindValue(BoundValues &values, const QString &name, const SqlValue &value);

// `sql` with every ":name" placeholder replaced by its value written as the
// driver writes a literal: the very text Qt's PostgreSQL driver sends for a
// prepared statement's EXECUTE, here sent once without the PREPARE before it
// and the DEALLOCATE after, one round trip where a prepared statement takes
// three. Quoted text (E'' strings with their backslash escapes too), quoted
// names, dollar quotes ($$…$$, $tag$…$tag$), comments (block comments nest)
// and "::" casts are left alone, read as the server reads them with the
// settings the connection pins (standard_conforming_strings on).
// Throws DatabaseError for a placeholder without a value, for text holding
// a NUL character, which the server's text cannot hold, and for a statement
// whose reading is not sure (an unterminated quote or comment, a Unicode
// escape string): "语句中有无法确认的写法".
QString withLiterals(const QString &sql, const BoundValues &values, const QSqlDriver &driver);
