/*
 * Keeps a name's other initials in x_dyzjb and builds the search SQL that reaches them. The extra
 * branch that orCondition adds names param() of the initials parameter, and the caller binds that
 * to the same pattern.
 */
#include "alternativeinitials.h"

#include "tdemodm.h"

namespace AlternativeInitials {

void save(TDemoDM &dm, const QString &name, const QStringList &variants)
{
    for (const QString &variant : variants) {
        dm.statement(QStringLiteral("insert into x_dyzjb(mc,zjh) values(:mc,:zjh) on conflict do nothing"))
            .bind(QStringLiteral("mc"), name)
            .bind(QStringLiteral("zjh"), variant)
            .run();
    }
}

QString param(const QString &param)
{
    // For example "khzjh" gives "khzjh_dy".
    return param + QStringLiteral("_dy");
}

QString orCondition(const QString &condition, const QString &nameColumn, const QString &param)
{
    return QStringLiteral("((%1) or %2 in (select mc from x_dyzjb where zjh like :%3))")
        .arg(condition.trimmed(), nameColumn, AlternativeInitials::param(param));
}

} // namespace AlternativeInitials
