#pragma once

#include "billtemplate.h"
#include "printdata.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

// Made-up sheets to show a template without a bill.
QList<PrintSheet> sampleSheets(int sheets, int linesPerSheet);

// Lays the sheets out on pages: sheetsPerPage sheets one under the other.
class BillRenderer {
public:
    BillRenderer(BillTemplate tmpl, QList<PrintSheet> sheets);

    int pageCount() const;
    // Paints page `page` (from 0) on the painter's device, in its units.
    void paintPage(QPainter &painter, int page) const;
    void paintSheet(QPainter &painter, const PrintSheet &sheet, double top) const;

    // Paper size and no margins, so the sheets line up on continuous paper.
    void setupPrinter(QPrinter &printer) const;
    // The pages (from 0) a print on `printer` paints, in order: the page range
    // chosen in the print dialog, each repeated for the copies when the
    // printer cannot make copies itself.
    QList<int> pagesToPrint(const QPrinter &printer) const;
    // Prints those pages; false when the printer could not be started.
    bool print(QPrinter &printer) const;
    bool writePdf(const QString &file) const;
    // A page as an image at `dpi` dots per inch, on white.
    QImage pageImage(int page, int dpi) const;
    // One image per page: "name.png" becomes name.png, name_2.png, …
    bool writeImages(const QString &file, int dpi = 150) const;

    const BillTemplate &billTemplate() const { return m_template; }

    // The smallest size (pt) text is shrunk to so that it fits its box.
    static constexpr double kSmallestReadable = 7.0;
    // How `text` is drawn in a box of `box` (device units): at the template's
    // size, or smaller down to kSmallestReadable; then, still too long, on two
    // lines when the box is high enough for them, the rest cut with "…".
    struct Fitted {
        double pointSize;
        QStringList lines;
    };
    static Fitted fit(const QString &text, const TemplateFont &font, const QSizeF &box, class QPaintDevice *device);

    // One item with its field value, `dotsPerMm` device units to the millimetre,
    // shifted down by `top` millimetres. The designer draws through this too.
    static void paintItem(QPainter &painter, const TemplateItem &item, const QString &value, double dotsPerMm, double top);
    // The line band's titles, grid and (when given) lines.
    static void paintBand(QPainter &painter, const LineBand &band, const QList<QHash<QString, QString>> &lines,
        double dotsPerMm, double top);

private:
    BillTemplate m_template;
    QList<PrintSheet> m_sheets;
};
