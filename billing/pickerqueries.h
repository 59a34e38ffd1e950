#pragma once

#include "billfields.h"

#include <QString>

class TDemoDM;

// The candidate queries behind the lookups and pickers. Each runs on the
// named query its picker shows and returns the number of rows found.
namespace PickerQueries {

enum class ProductOrder { NameAndSpec, Expiry, Batch };

// Party lookup of the entry page: anywhere in name or initials, ordered by name.
int findParties(TDemoDM &dm, const QString &text, bool outbound);
// The party picker's own search: the same rows, unordered.
int searchParties(TDemoDM &dm, const QString &text, bool outbound);

// Product lookup of the entry page: batches with a catalogue and a stock row,
// anywhere in name, initials or specification, by name, specification and batch;
// with `soonestExpiryFirst` a product's batches by expiry date (an unreadable one last).
int findProducts(TDemoDM &dm, const QString &text, bool soonestExpiryFirst = false);
// The product picker's own search with its sort choice.
int searchProducts(TDemoDM &dm, const QString &text, ProductOrder order);
// "选择" of the correction dialog: beginning of name, initials or specification.
int findProductsForCorrection(TDemoDM &dm, const QString &text);

// Manufacturers whose name or initials begin with the text.
int findMakers(TDemoDM &dm, const QString &text);

// Stock rows whose name or specification begin with `pattern`'s text (the
// caller's first search uses "%" + text, the picker's own search text alone).
int searchStock(TDemoDM &dm, const QString &pattern);
// The stock rows of a count: `text` anywhere in the name or the specification,
// or at the start of the product's pinyin initials. The rows are in dm.qdcsp.
int searchStockForCount(TDemoDM &dm, const QString &text);

// Summary texts beginning with the text.
int searchSummaries(TDemoDM &dm, const QString &text);

// Removes a batch from stock and catalogue (saved bills keep their copies);
// one with stock on hand is refused ("该批号还有库存N，不能删除。").
void deleteBatch(TDemoDM &dm, const BatchKey &key);
void deleteSummary(TDemoDM &dm, qint64 iid);

// The line fields a chosen row of qdcsp fills: the sale price on an outbound
// bill, the purchase price on an inbound one.
LineFields productLine(TDemoDM &dm, int row, bool outbound);

// The batch key of a row of the product picker's query (qdcsp).
BatchKey productKey(TDemoDM &dm, int row);

} // namespace PickerQueries
