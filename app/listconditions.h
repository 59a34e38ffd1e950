#pragma once

#include "sqlbind.h"

#include <QString>
#include <utility>
#include <vector>

class NamedQuery;
class SqlStatement;

// The conditions of a list page: a fixed head and one fragment per filled
// filter field, each carrying only bound parameters. A list and its totals
// are made from the same conditions, so the totals always describe the list:
//
//     ListConditions c(" where (khmc like :khmc or khzjh like :khzjh ) ");
//     c.bindStart({ "khmc", "khzjh" }, party);
//     c.addStart(" and djh like :djh ", { "djh" }, number);
//     c.addDate(" and drq>= :rq0 ", "rq0", from);          // throws ConversionError
//     list.setSql("select * from x_djmxb" + c.sql() + order);  c.bindTo(list);
//
// A condition on pinyin initials goes through initials(), which also finds a
// name by the other readings of its polyphonic characters; bindStart() and
// addStart() bind that alternative's parameter with the initials parameter:
//
//     ListConditions c(" where " + ListConditions::initials("(khmc like :khmc or khzjh like :khzjh )", "khmc", "khzjh"));
class ListConditions {
public:
    explicit ListConditions(const QString &head = QString());

    // An initials condition that also finds names through their other initials
    // (kept in x_dyzjb, see AlternativeInitialsTable):
    // "((condition) or nameColumn in (select mc from x_dyzjb where zjh like :param_dy))".
    // `condition` stays as it is and comes first, so nothing it finds is lost;
    // `param` is the initials parameter it binds.
    static QString orAlternativeInitials(const QString &condition, const QString &nameColumn, const QString &param);
    // The parameter of the alternative beside the initials parameter `param`:
    // bound to the same pattern.
    static QString alternativeParam(const QString &param);

    // `condition` (matching `initialsParam`), or else `nameColumn` is a name
    // whose other initials match: the condition stays first, results only grow.
    static QString initials(const QString &condition, const QString &nameColumn, const char *initialsParam);

    // `typed` as a LIKE pattern that matches that very text: a backslash, "%"
    // and "_" escaped with a backslash, the escape character every bound
    // pattern names (SqlDialect::adapt).
    static QString likeText(const QString &typed);

    // Binds parameters of the head to `text` + "%", whatever the text (and the
    // alternative initials parameter of any of them that the conditions hold).
    void bindStart(std::initializer_list<const char *> params, const QString &text);
    // Appends `fragment` when `text` is not empty (taken as typed, not trimmed)
    // and binds each of `params` to `text` + "%": a match at the start of the
    // text, its "%" and "_" matched as themselves.
    void addStart(const QString &fragment, std::initializer_list<const char *> params, const QString &text);
    // The same with the text as it stands: an exact match.
    void addEqual(const QString &fragment, const char *param, const QString &text);
    // The same with the text converted to a date. Throws ConversionError
    // ("'TEXT' is not a valid date") before anything is appended.
    void addDate(const QString &fragment, const char *param, const QString &text);
    // Appends a fragment with a value chosen by the page (a radio, say).
    void add(const QString &fragment, const char *param, const SqlValue &value);

    const QString &sql() const { return m_sql; }
    void bindTo(NamedQuery &query) const;
    void bindTo(SqlStatement &statement) const;

private:
    QString m_sql;
    std::vector<std::pair<QString, SqlValue>> m_params;
};
