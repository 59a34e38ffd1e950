#include "sqlbind.h"

#include "errors.h"
#include "textconv.h"

#include <QSqlDriver>
#include <QSqlField>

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

namespace {

QString placeholder(const QString &name)
{
    return name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
}

} // namespace

void bindParam(QSqlQuery &query, const QString &name, const SqlValue &value)
{
    query.bindValue(placeholder(name), value.variant());
}

void bindValue(BoundValues &values, const QString &name, const SqlValue &value)
{
    const QString key = placeholder(name);
    for (auto &p : values) {
        if (p.first == key) {
            p.second = value.variant();
            return;
        }
    }
    values.append({ key, value.variant() });
}

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The end of the quoted text, name or comment starting at `i`, or `i` itself
// when nothing quoted starts there.
qsizetype skipQuoted(const QString &sql, qsizetype i)
{
    const QChar c = sql.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        // A doubled quote inside stays inside.
        qsizetype j = i + 1;
        while (j < sql.size()) {
            if (sql.at(j) == c) {
                if (j + 1 < sql.size() && sql.at(j + 1) == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return sql.size();
    }
    if (c == QLatin1Char('-') && i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('-')) {
        const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? sql.size() : end + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('*')) {
        const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? sql.size() : end + 2;
    }
    return i;
}

} // namespace

QString withLiterals(const QString &sql, const BoundValues &values, const QSqlDriver &driver)
{
    QString out;
    out.reserve(sql.size() + 16 * values.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        if (const qsizetype end = skipQuoted(sql, i); end != i) {
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        const QChar c = sql.at(i);
        if (c != QLatin1Char(':')) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char(':')) { // a cast
            out += QLatin1String("::");
            i += 2;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && isNameChar(sql.at(end)))
            ++end;
        if (end == i + 1) {
            out += c;
            ++i;
            continue;
        }
        const QStringView name = QStringView(sql).mid(i, end - i);
        const auto found = std::find_if(values.begin(), values.end(), [&](const auto &p) { return p.first == name; });
        if (found == values.end())
            throw DatabaseError(QStringLiteral("语句的参数%1没有值。").arg(name));
        const QVariant &value = found->second;
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
            throw DatabaseError(QStringLiteral("文字中有空字符，不能保存。"));
        QSqlField field(QString(), value.metaType());
        field.setValue(value);
        const QString literal = driver.formatValue(field);
        // "x-:n" with n negative must not become "x--1", a comment.
        if (literal.startsWith(QLatin1Char('-')))
            out += QLatin1Char('(') + literal + QLatin1Char(')');
        else
            out += literal;
        i = end;
    }
    return out;
}
