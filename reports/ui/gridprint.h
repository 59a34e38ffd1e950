#pragma once

#include <QString>

class QTableView;
class QTextDocument;

// A result grid on paper: a title, a line under it, the visible columns of the
// rows fetched so far, and a closing line (totals, say); shown in the print
// preview with its print button.
namespace GridPrint {

// The document the preview prints, for the tests.
void fill(QTextDocument &document, QTableView *grid, const QString &title, const QString &subtitle, const QString &footer);
void preview(QTableView *grid, const QString &title, const QString &subtitle, const QString &footer);

} // namespace GridPrint
