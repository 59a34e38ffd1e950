#pragma once

#include <QDate>
#include <QString>

class TDemoDM;

// Bill numbers "YYYYmmdd" + six digits and receipt numbers "HK" + yymmdd + "001"
// + five digits, worked out from the largest number of `today` already stored.
namespace Numbering {

// Above every bill number of `today` saved, and every one still used without a
// bill in force: named by receipts or payments (a cleared bill's stay), by a
// void bill, a cleared number kept (x_qcdjh) or a GSP record (inspection,
// dispatch review). Throws ConversionError when today's largest stored sequence is not an integer,
// QuvoError when the day's 999999 bill numbers are used up, DatabaseError.
QString nextBillNumber(TDemoDM &dm, const QDate &today = QDate::currentDate());

// One sequence for receipts and payments alike. Throws as nextBillNumber
// (99999 receipt numbers a day).
QString nextReceiptNumber(TDemoDM &dm, const QDate &today = QDate::currentDate());
// The number after a bill number (`prefix` 8: "yyyyMMdd" and six digits) or a
// receipt number (`prefix` 11), of the same width; empty when the digits are
// used up or it is not such a number. For a number another workstation is
// writing at this moment, not yet stored.
QString following(const QString &number, int prefix);

} // namespace Numbering
