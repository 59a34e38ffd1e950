#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class NamedQuery;
class TDemoDM;

// "证照效期": every licence of the quality base data (x_dwzz, x_cjzz, x_cpzz)
// that has a last valid day, with its days left; and the licences the login
// names, expired or ending within the warning days.
namespace LicenceList {

// The kinds of licence the list names, in the order of its filter.
QStringList licenceKinds();
struct ListFilter {
    QString licenceKind; // one of licenceKinds(), empty: all
    QString holder; // start of the holder's name, empty: all
    QString state; // approval state, empty: all
    enum Due { All, Expired, Soon, ExpiredOrSoon } due = All;
};
// Opens `list` with the licences the filter keeps: columns zzlx (licence kind),
// lb (holder's kind), cyr (holder), zzbh (number), yxq (last valid day), sysd
// (days left), shzt (approval state); soonest first, those without end last.
void openList(NamedQuery &list, const ListFilter &filter, const QDate &today, int warnDays);

// A licence expired or ending within `warnDays` of `today`.
struct Due {
    QString licenceKind;
    QString holder;
    QString number;
    QString until;
    int daysLeft = 0;
};
QList<Due> due(TDemoDM &dm, const QDate &today, int warnDays);
// "证照效期提示：1个证照已过期，2个证照将在30天内到期。" (empty when none).
QString dueSummary(const QList<Due> &due, int warnDays);

} // namespace LicenceList
