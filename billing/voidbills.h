#pragma once

#include <QString>

class TDemoDM;

// Voided bills (作废). With "GSP记录" on, "删除整张单据" voids a saved bill:
// its header, lines and receipts or payments move, each row as it stood, into
// x_zfdjhzb, x_zfdjmxb and x_zfhkb with who voided it, when and why, and the
// deletion then takes them out of the live tables as ever (stock and money
// reversed). The live tables keep only bills in force, so stock, money and
// every report read them unchanged; the record views (the detail query, the
// purchase and sales records, the batch trace, a recall's customers) show the
// void lines beside the others, marked kMark.
namespace VoidBills {

// The mark of a void bill's lines in the record views (column "zt"; empty on a bill in force).
inline const QString kMark = QStringLiteral("作废");

// Who voided the bill, when and why.
struct Stamp {
    QString name; // the operator's name
    QString number; // the operator's number
    QString time; // "yyyy-MM-dd HH:mm:ss"
    QString reason;
};
// The logged-in operator, now.
Stamp now(TDemoDM &dm, const QString &reason);

// Inside the deletion of saved bill `billNumber`, before it takes them out:
// copies its receipts or payments (the number copied), then its header and
// lines (the number of lines copied; throws DatabaseError when no header was).
int keepReceipts(TDemoDM &dm, const QString &billNumber, const Stamp &stamp);
int keepBill(TDemoDM &dm, const QString &billNumber, const Stamp &stamp);

// Whether `billNumber` is a void bill.
bool isVoid(TDemoDM &dm, const QString &billNumber);

// The columns of a bill line, named one by one, as the logged-in operator may
// see them (no purchase prices without "查看进价"): they read x_djmxb and
// x_zfdjmxb alike.
QString lineColumns(TDemoDM &dm);

// The bill lines of x_djmxb that pass `conditions` (" where …", columns
// unqualified), then the void lines of x_zfdjmxb that pass them, each with
// lineColumns() and the column zt (empty, or kMark): a query to select from
// ("select * from (…) u order by …"). The conditions' values are bound once
// and serve both halves.
QString linesWithVoid(TDemoDM &dm, const QString &conditions);

} // namespace VoidBills
