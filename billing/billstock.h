#pragma once

#include "billfields.h"

#include <QList>
#include <QString>
#include <optional>

class TDemoDM;

// The stock and catalogue side of saving or deleting a bill, each step one
// statement for all the lines of the bill whatever their number: on a server
// every statement is a round trip. Each runs in the caller's transaction,
// after the bill's lock and its stock rows' locks (BatchRows::lockStockOfBill),
// and throws DatabaseError.
namespace BillStock {

// Every batch of the draft (x_djmxlsb) gets its rows: a batch new to the
// catalogue its catalogue row from its first line (its product's sale price,
// the purchase price of an inbound line), every batch its stock
// row (empty, with the unit and dosage form of its first line) where it has none.
void ensureBatchRows(TDemoDM &dm, bool outbound);

// The sale price of a product (name and specification): that of its newest
// catalogue row with one, 0 when none has.
double productSalePrice(TDemoDM &dm, const QString &name, const QString &spec);

// The draft's lines move their batches' stock: ± quantity, ± quantity ×
// catalogue purchase price (none there: 0), `sign` +1 for inbound, -1 for
// outbound. Returns the number of batches moved.
int moveDraft(TDemoDM &dm, int sign);

// The saved lines of `billNumber` moved back (its own type decides the
// direction). Returns the number of batches moved.
int reverseSaved(TDemoDM &dm, const QString &billNumber);

// The first of `keys` (in batch order) that has no stock row, for the message
// of a movement that could not be made. A statement for each batch: only
// when a movement fell short.
std::optional<BatchKey> firstWithoutStock(TDemoDM &dm, QList<BatchKey> keys);

} // namespace BillStock
