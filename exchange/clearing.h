#pragma once

#include <QString>

class Progress;
class Prompter;
class TDemoDM;

// "清除数据": saved bills (headers and lines) dated from `from` to `to`, both
// included, removed in one transaction. Stock, bookings, the draft, the print
// tables and the counts stay. Says what happened; true when removed.
// `progress` counts the months of the range as they are removed.
namespace Clearing {
bool clearBills(TDemoDM &dm, Prompter &prompter, const QString &from, const QString &to);
bool clearBills(TDemoDM &dm, Prompter &prompter, const QString &from, const QString &to, Progress &progress);
}
