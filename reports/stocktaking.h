#pragma once

#include "billfields.h"

#include <QString>

class Prompter;
class TDemoDM;

// Setting a batch's stock directly: the opening stock of the stock report and
// the physical counts of stocktaking (x_ckpdb). Each write is one transaction.
namespace Stocktaking {

// "期初库存更新": the stock row of `key` gets `quantity` and its value at the
// catalogue's purchase price. `book` is the stock shown when the batch was
// picked: a stock that moved since (a bill saved meanwhile) is not overwritten.
// Raising the stock of a batch that is quality-locked or has quantities kept
// from sale by inspections (待验收, 不合格) takes the right "质量管理", and its
// log entry says so; what is held stays held (a sale takes at most the stock
// less it). The same holds for a count.
// False, with the reason shown, when nothing was written (not a number, the
// stock row is gone or has moved).
bool setOpeningStock(TDemoDM &dm, Prompter &prompter, const BatchKey &key, const QString &book, const QString &quantity);

// One count as the dialog holds it.
struct Count {
    BatchKey key;
    QString unit;         // dw
    QString dosageForm;   // jx
    QString bookQuantity; // kcsl, as shown when the batch was picked
    QString counted;      // pdsl
    QString note;         // bz
};
// Records the count and sets the stock to it; the difference kept is counted −
// the stock at that moment. A stock that moved since the batch was picked is
// refused ("该批号的库存已变动…"). False, with the reason shown, when nothing
// was written.
bool record(TDemoDM &dm, Prompter &prompter, const Count &count);
// Takes the record's difference back out of the stock and deletes it. A record
// already gone changes nothing and gives false. Throws DatabaseError.
bool remove(TDemoDM &dm, qint64 iid);

} // namespace Stocktaking
