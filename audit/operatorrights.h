#pragma once

#include "errors.h"

#include <QList>
#include <QString>

class TDemoDM;

// What each operator may do beyond logging in, kept in x_czyqx: one row per
// operator and right, yx "Y" or "N", written when the operator is made. A
// right without its row is not had, and an operator no longer in the staff
// table has none; the super user "005" always has every right.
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
    Inspection, // the inspection of goods on arrival (also done with Quality)
};

// Every right, in the order the rights dialog lists them.
const QList<Right> &all();
// Its name as the operator reads it ("查看进价" …).
QString name(Right right);

// "005", trimmed and in any letter case.
bool isSuperUser(const QString &number);

// Whether operator `number` is still in the staff table and has `right`.
// Inside a transaction on a server the rows read are share-locked until it
// ends, so a change of them waits for the operation, or the operation for it.
bool has(TDemoDM &dm, const QString &number, Right right);
// Whether operator `number` is still in the staff table (locked as above).
bool exists(TDemoDM &dm, const QString &number);
// Whether the logged-in operator has `right`.
bool has(TDemoDM &dm, Right right);
// The rights operator `number` has.
QList<Right> granted(TDemoDM &dm, const QString &number);

// The select list of saved bill lines (x_djmxb, or the draft x_djmxlsb when it
// holds a saved bill) as the logged-in operator may see them: "*" with
// "查看进价"; without it every column, but the purchase price (jhdj) empty on
// every line and the price and amount of inbound lines empty, so grids, their
// exports and printouts show none.
QString billLineColumns(TDemoDM &dm, const QString &table = QStringLiteral("x_djmxb"));
// The amount of a saved bill line as the logged-in operator may see it: "je",
// or empty on inbound lines (for the totals of what billLineColumns() shows).
QString billLineAmount(TDemoDM &dm);

// "您没有“查看进价”权限，不能进行此操作！"
QString refusal(Right right);

// Thrown by demand(): the text says which right is missing.
class Missing : public QuvoError {
public:
    explicit Missing(Right right, const QString &said = QString())
        : QuvoError(said.isEmpty() ? refusal(right) : said)
        , m_right(right)
    {
    }
    Right right() const { return m_right; }

private:
    Right m_right;
};

// Thrown by demand() and demandPresent() when the logged-in operator has been
// removed from the staff table meanwhile: they can do nothing more.
class Removed : public QuvoError {
public:
    Removed();
};
inline const QString kRemoved = QStringLiteral("当前操作员已被删除，不能再进行任何操作！");

// Throws Removed when the logged-in operator is no longer in the staff table,
// Missing when they lack `right`, after noting the refused attempt in the log
// (`billNumber` the bill it was about). Each operation calls it inside its own
// transaction, so a right taken away meanwhile is honoured (and may call it
// before, to refuse before asking anything); a refusal inside a transaction is
// noted once the transaction has ended, so the note stays.
// `said`, when given, is the refusal's text in place of refusal(right).
void demand(TDemoDM &dm, Right right, const QString &billNumber = QString(), const QString &said = QString());
// The same for an operation that needs no right: only that the operator is
// still in the staff table.
void demandPresent(TDemoDM &dm, const QString &billNumber = QString());

// The super user gives operator `number` exactly the rights `rights`, logged
// in the same transaction. Throws QuvoError when the logged-in operator is not
// the super user or `number` is the super user (whose rights never change).
void set(TDemoDM &dm, const QString &number, const QList<Right> &rights);

// Removes what is kept for operator `number` (inside the caller's transaction).
void forget(TDemoDM &dm, const QString &number);

// A new operator `number` made by the logged-in one gets a row for every
// right: no right its maker lacks (005 makes operators with every right).
void inheritFromMaker(TDemoDM &dm, const QString &number);

} // namespace OperatorRights
