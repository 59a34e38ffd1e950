#pragma once

#include "accountstatement.h"
#include "printdata.h"

#include <QList>
#include <QString>

class TGlobal;

// A statement of account on paper: its sheets for the template "report/dzd.rmf".
namespace StatementPrint {

inline const QString templateFile = QStringLiteral("report/dzd.rmf");

// One sheet per `rowsPerSheet` lines (at least one sheet), each with the whole
// statement's header: company, party, period, balances (the closing one also in
// capital numerals) and "第 n 页 / 共 m 页".
QList<PrintSheet> sheets(const AccountStatement &statement, const TGlobal &global, int rowsPerSheet);

} // namespace StatementPrint
