/*
 * Prints a table view as it looks on screen. fill() writes an HTML table between a title, a
 * subtitle and a footer. It takes the visible columns in their on-screen order, titles them
 * through gridTitle, and reads cell text and right alignment from the model. preview() sets that
 * document in a landscape, high-resolution preview dialog run by ModalRunner and prints it on each
 * paint request.
 */
#include "gridprint.h"

#include "gridcolumns.h"
#include "seams.h"

#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <QTextDocument>

namespace GridPrint {

void fill(QTextDocument &document, QTableView *grid, const QString &title, const QString &subtitle, const QString &footer)
{
    const QAbstractItemModel *model = grid->model();
    const QHeaderView *header = grid->horizontalHeader();
    QList<int> columns;
    // Walking visual positions and mapping them to logical ones prints moved columns in their
    // displayed order; hidden columns are dropped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!grid->isColumnHidden(logical))
            columns << logical;
    }
    // Every text is HTML-escaped, so a "<" or "&" in the data cannot break the table.
    QString html = QStringLiteral("<h2 align=center>%1</h2><p>%2</p><table border=1 cellspacing=0 cellpadding=3 width=100%><tr>")
                       .arg(title.toHtmlEscaped(), subtitle.toHtmlEscaped());
    for (int c : columns)
        html += QStringLiteral("<th>%1</th>").arg(gridTitle(grid, c).toHtmlEscaped());
    html += QStringLiteral("</tr>");
    // Every row of the model goes in; QTextDocument::print splits the pages.
    for (int r = 0; r < model->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c : columns) {
            const QModelIndex index = model->index(r, c);
            // Of the model's alignment, only the right flag carries over to the cell.
            const bool right = (model->data(index, Qt::TextAlignmentRole).toInt() & Qt::AlignRight) != 0;
            html += QStringLiteral("<td%1>%2</td>")
                        .arg(right ? QStringLiteral(" align=right") : QString(), model->data(index).toString().toHtmlEscaped());
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table><p>%1</p>").arg(footer.toHtmlEscaped());
    document.setDefaultFont(grid->font());
    document.setHtml(html);
}

void preview(QTableView *grid, const QString &title, const QString &subtitle, const QString &footer)
{
    QTextDocument document;
    fill(document, grid, title, subtitle, footer);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog dialog(&printer, grid->window());
    dialog.setObjectName(QStringLiteral("GridPrintPreview"));
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    dialog.resize(1000, 760);
    // Capturing document by reference holds because both it and the dialog are locals that outlive
    // the modal run.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&document](QPrinter *p) { document.print(p); });
    ModalRunner::instance().run(dialog);
}

} // namespace GridPrint
