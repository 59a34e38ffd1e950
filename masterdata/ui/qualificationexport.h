#pragma once

#include "qualifications.h"

class Prompter;
class QTableView;
class TDemoDM;

// "导出Excel" of the party and product lists: the grid's own columns as the
// grid shows them, then the owners' qualification columns
// (Qualifications::exchangeFields), joined for the export only; the page's
// grid keeps its columns. `nameField` and `secondField` are the grid query's
// columns naming the owner (the party's name and kind, the product's name and
// specification). What GridExport::toXls returns.
namespace QualificationExport {

bool toXls(TDemoDM &dm, QTableView *grid, Prompter &prompter, Qualifications::Kind kind, const QString &nameField,
    const QString &secondField);

} // namespace QualificationExport
