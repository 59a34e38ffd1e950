#pragma once

#include "accountstatement.h"
#include "printdata.h"

#include <QList>
#include <QString>

class TGlobal;

// A statement of account on paper: its sheets for the template "report/dzd.rmf".
namespace StatementPrint {

inline const QString templateFile = QStringLiteral("report/dzd.rmf");

// One sheet per `rowsPerSheet` rows (at least one sheet), each with the whole
// statement's header: the company's name, telephone and address, the party's
// name, telephone and address, period, balances (the closing one also in
// capital numerals) and "第 n 页 / 共 m 页". A bill's goods, when the statement
// has them, are rows of their own under it: the goods under "摘要", quantity × price =
// amount under "单据号".
QList<PrintSheet> sheets(const AccountStatement &statement, const TGlobal &global, int rowsPerSheet);

} // namespace StatementPrint
