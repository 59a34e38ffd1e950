#pragma once

#include "errors.h"

#include <QList>
#include <QString>

class TDemoDM;

// What each operator may do beyond logging in, kept in x_czyqx (one row per
// operator and right, yx "Y" or "N"). An operator without a row for a right
// has it: every operator may do everything until the super user takes rights
// away, and the super user "005" always has every right.
namespace OperatorRights {

enum class Right {
    PurchasePrices, // purchase prices, stock values and profit figures
    ChangeBills, // re-saving and deleting saved bills
    Bookings, // booking and removing receipts and payments
    StockCounts, // stocktaking and opening stock
    MasterLists, // parties and products: edits, deletions, imports
    Staff, // adding and deleting staff, others' passwords
    ClearBills, // clearing bills of a period
    Backup, // manual backups
    Quality, // the quality base data: licences and first-time approvals
};

// Every right, in the order the rights dialog lists them.
const QList<Right> &all();
// Its name as the operator reads it ("查看进价" …).
QString name(Right right);

// "005", trimmed and in any letter case.
bool isSuperUser(const QString &number);

// Whether operator `number` has `right`.
bool has(TDemoDM &dm, const QString &number, Right right);
// Whether the logged-in operator has `right`.
bool has(TDemoDM &dm, Right right);
// The rights operator `number` has.
QList<Right> granted(TDemoDM &dm, const QString &number);

// "您没有“查看进价”权限，不能进行此操作！"
QString refusal(Right right);

// Thrown by demand(): the text says which right is missing.
class Missing : public QuvoError {
public:
    explicit Missing(Right right)
        : QuvoError(refusal(right))
        , m_right(right)
    {
    }
    Right right() const { return m_right; }

private:
    Right m_right;
};

// Throws Missing when the logged-in operator lacks `right`, after noting the
// refused attempt in the log (`billNumber` the bill it was about). Called before
// the operation's transaction begins, so the note stays.
void demand(TDemoDM &dm, Right right, const QString &billNumber = QString());

// The super user gives operator `number` exactly the rights `rights`, logged
// in the same transaction. Throws QuvoError when the logged-in operator is not
// the super user or `number` is the super user (whose rights never change).
void set(TDemoDM &dm, const QString &number, const QList<Right> &rights);

// Removes what is kept for operator `number` (inside the caller's transaction).
void forget(TDemoDM &dm, const QString &number);

// A new operator `number` made by the logged-in one: no right its maker lacks
// (005 makes operators with every right, as before).
void inheritFromMaker(TDemoDM &dm, const QString &number);

} // namespace OperatorRights
