#pragma once

#include <QString>
#include <QStringList>

class TDemoDM;

// The short reference lists (manufacturers, approval numbers, summary texts)
// keep each text once: a text is added only when it is not there yet.
namespace ReferenceTexts {

enum class List { Makers, Approvals, Summaries };

// Adds `text` (with its initials and other initials for manufacturers, in one
// transaction) unless the list holds it; true when added. Throws DatabaseError.
bool addIfAbsent(
    TDemoDM &dm, List list, const QString &text, const QString &initials = QString(), const QStringList &alternatives = {});
// Removes the row `iid`. Throws DatabaseError.
void remove(TDemoDM &dm, List list, qint64 iid);

} // namespace ReferenceTexts
