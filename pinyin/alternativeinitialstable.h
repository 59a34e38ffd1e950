#pragma once

#include <QString>
#include <QList>
#include <QStringList>

#include <utility>

class TDemoDM;

// The initials of names read with the other readings of their polyphonic
// characters (重庆医药: "cqyy" beside the stored "zqyy"), kept by name in
// x_dyzjb so that every lookup by initials finds a name either way
// (ListConditions::orAlternativeInitials). The stored initials columns stay as
// the one-reading conversion makes them; Pinyin::alternativeInitials makes the
// variants.
namespace AlternativeInitialsTable {

// Keeps `variants` (the pinyin conversion's other initials of `name`) in the
// caller's transaction; rows already there stay, so two workstations saving
// the same name both succeed. Throws DatabaseError.
void save(TDemoDM &dm, const QString &name, const QStringList &variants);
// The same for many names (name, its variants) at once, in a few statements
// whatever their number; rows go in the order given.
void save(TDemoDM &dm, const QList<std::pair<QString, QStringList>> &names);

} // namespace AlternativeInitialsTable
