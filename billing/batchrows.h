#pragma once

#include "billfields.h"

#include <QString>

class TDemoDM;

// The one writer of the rows of a batch: its catalogue row (x_spmcb) and its
// one stock row (x_jxcb) under the same seven key values. Bills, stock counts
// and opening stock move the quantities; only these make, rename and remove
// the rows. Each runs inside the caller's transaction and throws
// DatabaseError, or QuvoError with the user's message when it refuses.
namespace BatchRows {

// What a new catalogue row carries besides its key.
struct Attributes {
    QString unit;     // dw
    QString form;     // jx
    QString initials; // pyzjh
    double salePrice = 0;     // dj
    double purchasePrice = 0; // jhdj
};

// The catalogue row of `key`: an existing one is replaced (a new iid, at the
// end of the list). The batch's stock row stays as it is, quantity and all,
// taking the unit and dosage form; a batch without one gets an empty one.
// True when the batch was in the catalogue before.
bool put(TDemoDM &dm, const BatchKey &key, const Attributes &attributes);

// The empty stock row of a batch that has none (a catalogue batch whose stock
// row was lost); nothing when it has one.
void ensureStock(TDemoDM &dm, const BatchKey &key, const QString &unit, const QString &form);

// On a server, the stock rows of the batches of the saved lines of
// `billNumber` and of the draft, locked in batch order until the transaction
// ends (after the bill's lock: ServerLocks); nothing on a file.
void lockStockOfBill(TDemoDM &dm, const QString &billNumber);

// The batch `old` (catalogue row `iid`) takes the key `now` and the dosage
// form `form`, its stock row with it (quantity and amount unchanged). A key
// that names the batch in saved bills or stock counts is refused: those keep
// the key they were written with, and their reversal must find its stock row
// ("该批号已有单据，不能修改批号等关键信息，请新增一个批号。"). The stock row is
// locked before the bills are looked at, so a bill saved at the same moment
// is either seen here or finds the batch renamed.
void changeKey(TDemoDM &dm, qint64 iid, const BatchKey &old, const BatchKey &now, const QString &form);

// The batch's catalogue and stock rows go; a batch with stock on hand stays
// ("该批号还有库存N，不能删除。"). The stock row is locked before it is read.
void remove(TDemoDM &dm, const BatchKey &key);

} // namespace BatchRows
