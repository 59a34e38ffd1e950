#pragma once

#include "printdata.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDemoDM;
class TGlobal;

// 随货同行单: the note that travels with the goods of a saved bill. Per line
// the device, its registration number, its maker with the maker's production
// licence, batch, dates, quantity, price, amount and storage condition; on
// every sheet the supplier and the customer (our company is the supplier of
// an outbound bill and the customer of an inbound one) with their addresses.
namespace GoodsNote {

inline const QString templateFile = QStringLiteral("report/shtxd.rmf");
inline const QString templateKind = QStringLiteral("goodsnote");

// The fields a goods-note template may print: on the sheet, and per line.
const QStringList &headerFields();
const QStringList &lineFields();

// "出库单" or "入库单" of the saved bill `billNumber`. Throws QuvoError when
// there is no such bill.
QString billType(TDemoDM &dm, const QString &billNumber);

// The note of the saved bill, `rowsPerSheet` lines to a sheet (at least one
// sheet), each sheet with the whole bill's header and totals and
// "第 n 页 / 共 m 页". The registration number is the line's approval number,
// else the product's registration certificate; the storage condition the
// product's, else the bill's. Throws QuvoError when there is no such bill.
QList<PrintSheet> sheets(TDemoDM &dm, const TGlobal &global, const QString &billNumber, int rowsPerSheet);

// A made-up note to show the template in the designer.
QList<PrintSheet> sample(int rowsPerSheet);

} // namespace GoodsNote
