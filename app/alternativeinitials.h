#pragma once

#include <QString>
#include <QList>
#include <QStringList>

#include <utility>

class TDemoDM;

// The initials of names read with the other readings of their polyphonic
// characters (重庆医药: "cqyy" beside the stored "zqyy"), kept by name in
// x_dyzjb so that every lookup by initials finds a name either way. The stored
// initials columns stay as the one-reading conversion makes them.
namespace AlternativeInitials {

// Keeps `variants` (the pinyin conversion's other initials of `name`) in the
// caller's transaction; rows already there stay, so two workstations saving
// the same name both succeed. Throws DatabaseError.
void save(TDemoDM &dm, const QString &name, const QStringList &variants);
// The same for many names (name, its variants) at once, in a few statements
// whatever their number; rows go in the order given.
void save(TDemoDM &dm, const QList<std::pair<QString, QStringList>> &names);

// The parameter of the alternative beside the initials parameter `param`:
// bound to the same pattern.
QString param(const QString &param);

// An initials condition that also finds names through their other initials:
// "((condition) or nameColumn in (select mc from x_dyzjb where zjh like :param_dy))".
// `condition` stays as it is and comes first, so nothing it finds is lost;
// `param` is the initials parameter it binds.
QString orCondition(const QString &condition, const QString &nameColumn, const QString &param);

} // namespace AlternativeInitials
