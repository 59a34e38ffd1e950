#pragma once

#include <QString>

class Prompter;
class QTableView;

// The export buttons of every result grid call one of these.
namespace GridExport {

// A BIFF2 ".xls" file of the grid: a title row and one row per dataset row,
// columns by grid position (a hidden column leaves an empty sheet column).
// Reports "数据导出完毕！" and opens the file's folder. False when nothing was
// written (no rows, cancelled, refused or failed).
bool toXls(QTableView *grid, Prompter &prompter);

// An Office Open XML workbook (".xlsx") of the grid's visible columns, opened
// in the desktop's spreadsheet application afterwards. True when the file was
// written, even when no application could open it (the user is told where it is).
bool toWorkbook(QTableView *grid, Prompter &prompter);

// What the user reads when a written workbook cannot be opened.
QString noApplicationMessage(const QString &file);

} // namespace GridExport
