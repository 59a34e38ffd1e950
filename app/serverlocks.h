#pragma once

#include <QString>

class TDemoDM;

// The locks by which workstations sharing a server take turns on what they
// change. Each is held until the transaction it was taken in ends, and does
// nothing on a file (one computer, and SQLite writes one transaction at a time).
// Order: a bill's lock before its stock rows, stock rows in batch order (the
// stock rows of a bill: BatchRows::lockStockOfBill).
namespace ServerLocks {

// Everything that writes bill `billNumber` (save, re-save, deletion, a booking
// on it or its removal) waits here for the others, and for a clearing.
void lockBill(TDemoDM &dm, const QString &billNumber);
// The same without waiting for the bill's lock: false when another
// workstation holds it (saving a bill of that number at this moment). A new
// bill takes the next number then, instead of queueing behind that save.
bool tryLockBill(TDemoDM &dm, const QString &billNumber);
// Receipt number `zddh` claimed by this save until it ends; false when
// another save claimed it first. True on a file.
bool tryLockReceipt(TDemoDM &dm, const QString &zddh);

// Work of which one may run at a time on the whole database: imports, clearing.
void lockTask(TDemoDM &dm, const QString &task);

// " for update" on a server, nothing on a file: a select that locks the rows
// it reads until the transaction ends.
QString forUpdate(TDemoDM &dm);

// Every bill's header and lines, against saves and deletions, for clearing a
// period: it waits for every bill write under way (lockBill) and keeps the
// later ones waiting, so the bills of the period are removed whole, none half
// re-saved, and no write acts on what it read before the clearing.
void lockAllBills(TDemoDM &dm);

} // namespace ServerLocks
