#include "sqlbind.h"

#include "errors.h"
#include "textconv.h"

#include <QSqlDriver>
#include <QSqlField>

SqlValue::SqlValue(const QString &text)
    : m_value(text.isNull() ? QString(QLatin1String("")) : text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            throw QuvoError(QStringLiteral("文字中有不完整的字符（%1之后），不能保存。").arg(text.left(i)));
    }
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

// A character that continues a name or keyword on the server ("$" does too:
// "a$1" is one name, not "a" and a dollar quote).
bool continuesWord(QChar c)
{
    return isNameChar(c) || c == QLatin1Char('$') || c.unicode() >= 0x80;
}

[[noreturn]] void unsure()
{
    throw DatabaseError(QStringLiteral("语句中有无法确认的写法。"));
}

// The end of the text quoted by `quote` whose opening quote is at `i`: a
// doubled quote stays inside, and in an escape string (E'…') so does a
// quote after a backslash.
qsizetype quotedEnd(const QString &sql, qsizetype i, QChar quote, bool escapes)
{
    qsizetype j = i + 1;
    while (j < sql.size()) {
        const QChar c = sql.at(j);
        if (escapes && c == QLatin1Char('\\')) {
            j += 2;
            continue;
        }
        if (c == quote) {
            if (j + 1 < sql.size() && sql.at(j + 1) == quote) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    unsure(); // the server would read the rest otherwise than this
}

// The tag of a dollar quote starting at `i` ("$$" or "$tag$"), empty when
// none starts there.
QStringView dollarTag(const QString &sql, qsizetype i)
{
    if (i > 0 && continuesWord(sql.at(i - 1)))
        return {};
    qsizetype j = i + 1;
    if (j < sql.size() && (sql.at(j).isDigit()))
        return {}; // "$1": a parameter
    while (j < sql.size() && sql.at(j) != QLatin1Char('$')) {
        if (!isNameChar(sql.at(j)) && sql.at(j).unicode() < 0x80)
            return {};
        ++j;
    }
    if (j >= sql.size())
        return {};
    return QStringView(sql).mid(i, j - i + 1);
}

// The end of the quoted text, name or comment starting at `i`, as the
// server reads it (standard_conforming_strings on, which the connection
// pins), or `i` itself when nothing quoted starts there. A form whose end
// is not sure throws.
qsizetype skipQuoted(const QString &sql, qsizetype i)
{
    const QChar c = sql.at(i);
    const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
    const bool startsWord = i == 0 || !continuesWord(sql.at(i - 1));
    if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
        return quotedEnd(sql, i, c, false);
    if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && next == QLatin1Char('\'') && startsWord)
        return quotedEnd(sql, i + 1, next, true);
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? sql.size() : end + 1;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        // Block comments nest.
        int depth = 0;
        for (qsizetype j = i; j + 1 < sql.size(); ++j) {
            if (sql.at(j) == QLatin1Char('/') && sql.at(j + 1) == QLatin1Char('*')) {
                ++depth;
                ++j;
            } else if (sql.at(j) == QLatin1Char('*') && sql.at(j + 1) == QLatin1Char('/')) {
                ++j;
                if (--depth == 0)
                    return j + 1;
            }
        }
        unsure();
    }
    if (c == QLatin1Char('$')) {
        const QStringView tag = dollarTag(sql, i);
        if (tag.isEmpty())
            return i;
        const qsizetype end = sql.indexOf(tag, i + tag.size());
        if (end < 0)
            unsure();
        return end + tag.size();
    }
    // A Unicode escape string (U&'…') takes an escape character the program
    // never uses: not read here.
    if ((c == QLatin1Char('u') || c == QLatin1Char('U')) && next == QLatin1Char('&') && startsWord)
        unsure();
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
