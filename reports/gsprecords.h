#pragma once

#include "namedquery.h"

#include <QList>
#include <QPair>
#include <QString>

class TDemoDM;

// The purchase record (采购记录) and the sales record (销售记录) a device trader
// shows an inspector: every saved inbound or outbound bill line with the
// device, its registration number, maker, batch, dates, quantity, price and
// amount, the supplier or customer with address and telephone, the date and
// the bill number. Read from the saved bills, void bills (作废) among them
// marked in the column zt; nothing is written. The totals are of the bills
// in force.
namespace GspRecords {

enum class Kind { Purchase, Sales };

struct Filter {
    QString from; // bill dates, both inclusive ("yyyy-M-d"); empty: open
    QString to;
    QString party; // start of the party's name or initials
    QString product; // start of the product's name, initials or specification
    QString batch; // start of the batch number
};

// The columns of the record and their titles, in the order of the list.
QList<QPair<QString, QString>> columns(Kind kind);

// Whether the logged-in operator sees the record's prices: always on the
// sales record, with "查看进价" on the purchase record.
bool pricesShown(TDemoDM &dm, Kind kind);

// Opens `list` with the record's lines that pass `filter`, by date, bill and
// line. Prices and amounts of the purchase record are empty for an operator
// without "查看进价". Throws ConversionError on a date that cannot be read,
// DatabaseError.
void open(TDemoDM &dm, NamedQuery &list, Kind kind, const Filter &filter);
// The same lines' total quantity and amount (the amount empty where the list
// shows none), one row.
SqlStatement sums(TDemoDM &dm, Kind kind, const Filter &filter);

} // namespace GspRecords
