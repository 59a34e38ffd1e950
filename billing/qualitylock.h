#pragma once

#include "operationlog.h"

#include "billfields.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <optional>

class NamedQuery;
class Prompter;
class TDemoDM;

// Batches locked on a quality problem (质量锁定). A batch here is a product
// name, specification and batch number, whatever its other key columns: a
// recall names the goods, not how a line was typed. A locked batch is refused
// on every outbound line, when the line is confirmed and again when the bill
// is saved, whatever the options say. Locking and unlocking take the right
// "质量管理" and are logged.
namespace QualityLock {

inline const QString kLocked = QStringLiteral("锁定");
inline const QString kUnlocked = QStringLiteral("已解锁");
inline const QString kLogLock = OperationLog::action(QStringLiteral("质量锁定"));
inline const QString kLogUnlock = OperationLog::action(QStringLiteral("质量解锁"));

// "质量问题", "召回", "待检".
QStringList reasons();

struct Batch {
    QString spmc;
    QString xhgg;
    QString ph;

    static Batch of(const LineFields &line) { return { line.name, line.spec, line.batch }; }
    // A bill line, stock or catalogue row.
    static Batch fromRecord(const QSqlRecord &record);
    // "一次性使用无菌注射器 5ml 批号P001"
    QString text() const;
};

// The lock in force on `batch`, or nothing.
struct Lock {
    qint64 iid = 0;
    QString reason;
    QString note;
    QString by;
    QString date;
};
std::optional<Lock> lockOf(TDemoDM &dm, const Batch &batch);

// "批号P001（一次性使用无菌注射器 5ml）已质量锁定（原因：召回），不能出库。"
QString refusal(const Batch &batch, const Lock &lock);

// Locks `batch` for `reason` (one of reasons()) with `note`, by the logged-in
// operator on `today`. Throws QuvoError: no right, an unknown reason, an empty
// batch number, or the batch locked already.
void lock(TDemoDM &dm, const Batch &batch, const QString &reason, const QString &note,
    const QDate &today = QDate::currentDate());
// Lifts the lock in force on `batch`, `note` saying why. Throws QuvoError: no
// right, or the batch is not locked (any more).
void unlock(TDemoDM &dm, const Batch &batch, const QString &note, const QDate &today = QDate::currentDate());

// At confirm: an outbound line of a locked batch is refused, the refusal said.
bool lineAllowed(TDemoDM &dm, Prompter &prompter, const BillHeader &header, const LineFields &line);
// At save, inside its transaction after the stock rows are locked: throws
// QuvoError with the refusal of the draft's first line of a locked batch.
void refuseLockedDraft(TDemoDM &dm);

// Goods sent back to the supplier: a negative quantity on an inbound line.
// A batch that is locked, expired (before `today`) or kept from sale by an
// inspection (x_bksl) goes back only with the right "质量管理". What makes
// the batch such, e.g. "已质量锁定（召回）、已过有效期", or empty.
QString returnRestriction(TDemoDM &dm, const BatchKey &key, const QString &expiry, const QDate &today = QDate::currentDate());
// At confirm: such a return line is refused without the right, the refusal said.
bool returnAllowed(TDemoDM &dm, Prompter &prompter, const BillHeader &header, const LineFields &line);
// At save, inside its transaction, for an inbound draft: every return line of
// such a batch, in one statement. Throws QuvoError without the right; with it,
// the text for the save's log entry ("退回供应商：…"), empty when there are none.
QString returnsInDraft(TDemoDM &dm, const QDate &today = QDate::currentDate());

// The locks (only those in force when `lockedOnly`), of a product whose name
// begins with `name` and of a batch number beginning with `batch`; newest first.
void openList(NamedQuery &list, bool lockedOnly, const QString &name, const QString &batch);

} // namespace QualityLock
