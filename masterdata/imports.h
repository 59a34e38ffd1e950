#pragma once

#include "progress.h"

#include <QString>

class TDemoDM;
struct Worksheet;

// "导入数据": a worksheet in the column layout of the group's own export, a
// title row first or not. Every row goes through the rule of "保存", all in one
// transaction: the first row that fails stops the import and nothing is written.
// `progress` counts the rows done.
namespace Imports {

struct Result {
    int added = 0;
    int updated = 0;
};

// Columns: name, initials, phone, address, kind ("客户"/"供应商"; empty: `kind`).
// An empty initials cell gets the name's initials. Then, when the file has
// them, the party's qualification columns (Qualifications::exchangeFields).
// Throws WorksheetError (the
// failing row named) or DatabaseError.
Result parties(TDemoDM &dm, const Worksheet &sheet, const QString &kind, Progress &progress = Progress::none());

// Columns: name, initials, specification, unit, sale price, purchase price,
// batch, expiry, approval number, manufacturer, production date, and, when
// the file has it (files of older exports do not), the product's device
// identifier (UDI-DI), and after it the product's qualification columns.
// Initials as for parties.
Result products(TDemoDM &dm, const Worksheet &sheet, Progress &progress = Progress::none());

// "导入完成：新增N条，更新M条。"
QString summary(const Result &result);

} // namespace Imports
