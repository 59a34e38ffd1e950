#pragma once

#include <QDate>
#include <QString>

class Progress;
class Prompter;
class TDemoDM;

// "清除数据": saved bills (headers and lines) dated from `from` to `to`, both
// included, removed in one transaction. Stock, bookings, the draft, the print
// tables and the counts stay. Says what happened; true when removed.
// `progress` counts the months of the range as they are removed.
namespace Clearing {

// What the clearing keeps ("GSP记录" on): a bill dated within the last
// `years` before `today`, one with a GSP record (inspection, dispatch review)
// made within them, one with a line whose expiry date is less than two years
// past, and one whose goods are still kept from sale pending inspection. The
// rest of the range goes with its GSP records and the void bills (作废) of the
// range under the same rule; each number cleared is kept (x_qcdjh) and never
// given again. Off: bills are cleared whatever their age, nothing else.
struct Retention {
    bool on = false;
    int years = 5;
    QDate today = QDate::currentDate();
};

bool clearBills(TDemoDM &dm, Prompter &prompter, const QString &from, const QString &to);
bool clearBills(TDemoDM &dm, Prompter &prompter, const QString &from, const QString &to, Progress &progress);
bool clearBills(TDemoDM &dm, Prompter &prompter, const QString &from, const QString &to, Progress &progress,
    const Retention &retention);

} // namespace Clearing
