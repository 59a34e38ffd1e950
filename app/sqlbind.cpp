#include "sqlbind.h"

#include "textconv.h"

SqlValue::SqlValue(const QString &text)
    : m_value(text.isNull() ? QString(QLatin1String("")) : text)
{
}

SqlValue::SqlValue(const char *text)
    : SqlValue(QString::fromUtf8(text ? text : ""))
{
}

SqlValue::SqlValue(const QDate &date)
    : m_value(TextConv::dateText(date))
{
}

SqlValue::SqlValue(double number)
    : m_value(number)
{
}

SqlValue::SqlValue(int number)
    : m_value(number)
{
}

SqlValue::SqlValue(qint64 number)
    : m_value(number)
{
}

void bindParam(QSqlQuery &query, const QString &name, const SqlValue &value)
{
    query.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value.variant());
}
