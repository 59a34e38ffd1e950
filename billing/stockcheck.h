#pragma once

#include "billfields.h"

#include <QList>
#include <QString>
#include <utility>

class TDemoDM;

// What an outbound bill may take of a batch when "出库时库存不足不让出库" is on.
// A line is checked against the whole draft, not alone: two lines of one batch
// share its stock.
namespace StockCheck {

// The first line of every refusal.
inline const QString kRefused = QStringLiteral("数量超出库存数量，不能出库！");

struct Availability {
    double stock = 0;      // on hand (no stock row: nothing)
    double savedBill = 0;  // what the saved version of the draft's bill took of it, given back when the draft is saved
    double otherLines = 0; // on the draft's other lines

    double available() const { return stock + savedBill - otherLines; }
};

// Each batch of the draft bill `billNumber` with the quantity of its last line
// (in the order of entry) and its availability for that line, as of() gives
// it; in batch order. One statement, whatever the number of lines.
struct DraftBatch {
    BatchKey key;
    double lastLineQuantity = 0;
    Availability availability;
};
QList<DraftBatch> ofDraft(TDemoDM &dm, const QString &billNumber);

// The batch's availability for a line of the draft bill `billNumber`;
// `exceptLine` is the iid of the draft line being corrected (0: a new line).
Availability of(TDemoDM &dm, const BatchKey &key, const QString &billNumber, qint64 exceptLine = 0);

// The one stock rule, checked when a line is confirmed or corrected and again
// inside the save: `quantity` (the line's; at the save, a batch's last draft
// line, the others counted in `otherLines`) is refused when it is more than is
// available, unless the bill takes no more of the batch than its saved version
// took (a batch short by others' doing is not this bill's fault).
bool exceeds(double quantity, const Availability &a);

// kRefused and a line with the figures: "批号B001：库存70，本单其他行已有40。"
QString refusal(const BatchKey &key, const Availability &a);
// kRefused and that line for each batch refused (the save's check).
QString refusal(const QList<std::pair<BatchKey, Availability>> &refused);

} // namespace StockCheck
