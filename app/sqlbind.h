#pragma once

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// The one way a value from outside reaches a statement: as a bound parameter.
// Text is never bound as NULL (NULL equals nothing and would break the
// seven-column batch key), dates are bound as "yyyy-MM-dd" text, numbers as REAL.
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
