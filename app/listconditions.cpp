/*
 * Builds a list page's SQL text and its parameters side by side. Each add method appends a
 * fragment to m_sql and the values it names to m_params, and bindTo later binds them all in the
 * order added. Initials conditions get an or-branch on x_dyzjb, and bindStart binds that branch's
 * parameter only once the branch is already in the text.
 */
#include "listconditions.h"

#include "namedquery.h"
#include "textconv.h"

ListConditions::ListConditions(const QString &head)
    : m_sql(head)
{
}

QString ListConditions::alternativeParam(const QString &param)
{
    return param + QStringLiteral("_dy");
}

QString ListConditions::orAlternativeInitials(const QString &condition, const QString &nameColumn, const QString &param)
{
    return QStringLiteral("((%1) or %2 in (select mc from x_dyzjb where zjh like :%3))")
        .arg(condition.trimmed(), nameColumn, alternativeParam(param));
}

QString ListConditions::initials(const QString &condition, const QString &nameColumn, const char *initialsParam)
{
    // Padded with spaces so it can sit between other fragments.
    return QLatin1Char(' ') + orAlternativeInitials(condition, nameColumn, QLatin1String(initialsParam))
        + QLatin1Char(' ');
}

QString ListConditions::likeText(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    for (const QChar c : typed) {
        // With backslash as the escape, "50%_a" becomes "50\%\_a".
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

void ListConditions::bindStart(std::initializer_list<const char *> params, const QString &text)
{
    // Even empty text is bound, as "%", which matches any non-null value.
    const QString pattern = likeText(text) + QLatin1Char('%');
    for (const char *p : params) {
        m_params.push_back({ QLatin1String(p), SqlValue(pattern) });
        const QString alternative = alternativeParam(QLatin1String(p));
        // The alternative is bound only when its parameter is already in the SQL, so the head or
        // fragment holding initials() must come before this call. addStart appends its fragment
        // first, so that fragment's own alternatives are found.
        if (m_sql.contains(QLatin1Char(':') + alternative))
            m_params.push_back({ alternative, SqlValue(pattern) });
    }
}

void ListConditions::addStart(const QString &fragment, std::initializer_list<const char *> params, const QString &text)
{
    if (text.isEmpty())
        return;
    m_sql += fragment;
    bindStart(params, text);
}

void ListConditions::addEqual(const QString &fragment, const char *param, const QString &text)
{
    if (!text.isEmpty())
        add(fragment, param, text);
}

void ListConditions::addDate(const QString &fragment, const char *param, const QString &text)
{
    // The conversion runs before add, so a failing date leaves both the SQL and the parameters
    // unchanged.
    if (!text.isEmpty())
        add(fragment, param, TextConv::toDate(text));
}

void ListConditions::add(const QString &fragment, const char *param, const SqlValue &value)
{
    m_sql += fragment;
    m_params.push_back({ QLatin1String(param), value });
}

void ListConditions::bindTo(NamedQuery &query) const
{
    for (const auto &[name, value] : m_params)
        query.bind(name, value);
}

void ListConditions::bindTo(SqlStatement &statement) const
{
    for (const auto &[name, value] : m_params)
        statement.bind(name, value);
}
