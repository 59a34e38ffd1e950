#include "billrenderer.h"

#include "printdata.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPageRanges>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace {

double dotsPerMm(const QPainter &p)
{
    return p.device()->logicalDpiX() / 25.4;
}

QFont fontOf(const TemplateFont &f)
{
    QFont font(f.family.isEmpty() ? QStringLiteral("WenQuanYi Micro Hei") : f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

void drawFitted(QPainter &p, const QRectF &box, int align, const QString &text, const TemplateFont &f)
{
    const BillRenderer::Fitted fitted = BillRenderer::fit(text, f, box.size(), p.device());
    QFont font = fontOf(f);
    font.setPointSizeF(fitted.pointSize);
    p.setFont(font);
    if (fitted.lines.size() == 1) {
        p.drawText(box, align | Qt::TextSingleLine, fitted.lines.first());
        return;
    }
    // Two lines, one under the other, centred on the box as one line would be.
    const qreal height = QFontMetricsF(font, p.device()).height();
    const int across = align & Qt::AlignHorizontal_Mask;
    const qreal top = box.center().y() - height;
    for (int i = 0; i < fitted.lines.size(); ++i)
        p.drawText(QRectF(box.left(), top + i * height, box.width(), height), across | Qt::AlignVCenter | Qt::TextSingleLine,
            fitted.lines.at(i));
}

} // namespace

BillRenderer::Fitted BillRenderer::fit(const QString &text, const TemplateFont &f, const QSizeF &box, QPaintDevice *device)
{
    QFont font = fontOf(f);
    // Smaller down to a size still read without effort; a font already smaller stays as chosen.
    const double smallest = std::min(font.pointSizeF(), kSmallestReadable);
    qreal width = QFontMetricsF(font, device).horizontalAdvance(text);
    while (width > box.width() && font.pointSizeF() > smallest) {
        font.setPointSizeF(std::max(smallest, font.pointSizeF() * box.width() / width - 0.1));
        width = QFontMetricsF(font, device).horizontalAdvance(text);
    }
    const QFontMetricsF metrics(font, device);
    if (width <= box.width())
        return { font.pointSizeF(), { text } };
    // Still too long: two lines where the box has the height, the rest cut with "…".
    if (metrics.height() * 2 <= box.height() + 0.01) {
        qsizetype fits = 0;
        while (fits < text.size() && metrics.horizontalAdvance(text.left(fits + 1)) <= box.width())
            ++fits;
        return { font.pointSizeF(), { text.left(fits), metrics.elidedText(text.mid(fits), Qt::ElideRight, box.width()) } };
    }
    return { font.pointSizeF(), { metrics.elidedText(text, Qt::ElideRight, box.width()) } };
}

QList<PrintSheet> sampleSheets(int sheets, int linesPerSheet)
{
    QList<PrintSheet> out;
    int sequence = 0;
    for (int s = 1; s <= sheets; ++s) {
        PrintSheet sheet;
        const QStringList header = { QStringLiteral("杭州市第一人民医院"), QStringLiteral("0571-87654321"),
            QStringLiteral("杭州市上城区浣纱路261号"), QStringLiteral("Quvo软件销售单"), QStringLiteral("张三"),
            QStringLiteral("2026-12-13"), QStringLiteral("20261213000001"), QStringLiteral("0571-88886666"),
            QStringLiteral("杭州市西湖区文三路100号"), QStringLiteral("常温"), QStringLiteral("李四"),
            QStringLiteral("壹仟贰佰叁拾肆元伍角整"), QStringLiteral("请当面点清"), QStringLiteral("20261213000001_%1").arg(s),
            QStringLiteral("1234.50"), QStringLiteral("60"), QStringLiteral("SG-0001") };
        for (int i = 0; i < PrintData::sheetFields().size(); ++i)
            sheet.header.insert(PrintData::sheetFields().at(i), header.value(i));
        for (int l = 0; l < linesPerSheet; ++l) {
            QHash<QString, QString> line;
            line.insert(QStringLiteral("ixh"), QString::number(++sequence));
            line.insert(QStringLiteral("spmc"), QStringLiteral("一次性使用无菌注射器"));
            line.insert(QStringLiteral("xhgg"), QStringLiteral("5ml 带针"));
            line.insert(QStringLiteral("dw"), QStringLiteral("支"));
            line.insert(QStringLiteral("sl"), QStringLiteral("100"));
            line.insert(QStringLiteral("dj"), QStringLiteral("0.35"));
            line.insert(QStringLiteral("je"), QStringLiteral("35.00"));
            line.insert(QStringLiteral("ph"), QStringLiteral("20260312"));
            line.insert(QStringLiteral("yxrq"), QStringLiteral("2029-03-11"));
            line.insert(QStringLiteral("sccj"), QStringLiteral("江西洪达医疗器械集团"));
            line.insert(QStringLiteral("zl"), QStringLiteral("赣械注准20152150001"));
            line.insert(QStringLiteral("zdjh"), sheet.header.value(QStringLiteral("zdjh")));
            sheet.lines.append(line);
        }
        out.append(sheet);
    }
    return out;
}

BillRenderer::BillRenderer(BillTemplate tmpl, QList<PrintSheet> sheets)
    : m_template(std::move(tmpl))
    , m_sheets(std::move(sheets))
{
}

int BillRenderer::pageCount() const
{
    const int per = std::max(1, m_template.sheetsPerPage);
    return static_cast<int>((m_sheets.size() + per - 1) / per);
}

void BillRenderer::paintPage(QPainter &painter, int page) const
{
    const int per = std::max(1, m_template.sheetsPerPage);
    for (int i = 0; i < per; ++i) {
        const qsizetype index = static_cast<qsizetype>(page) * per + i;
        if (index >= m_sheets.size())
            break;
        paintSheet(painter, m_sheets.at(index), i * m_template.sheetHeight);
    }
}

void BillRenderer::paintItem(QPainter &p, const TemplateItem &item, const QString &value, double k, double top)
{
    const QRectF box(item.rect.x() * k, (item.rect.y() + top) * k, item.rect.width() * k, item.rect.height() * k);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, std::max(1.0, item.lineWidth * k)));
    switch (item.kind) {
    case TemplateItem::Line:
        p.drawLine(box.topLeft(), box.bottomRight());
        return;
    case TemplateItem::Box:
        p.drawRect(box);
        return;
    case TemplateItem::Text:
        drawFitted(p, box, item.align, item.text, item.font);
        break;
    case TemplateItem::Field:
        drawFitted(p, box, item.align, item.text + value, item.font);
        break;
    }
    if (item.frame) {
        p.setPen(QPen(Qt::black, std::max(1.0, item.lineWidth * k)));
        p.drawRect(box);
    }
}

void BillRenderer::paintBand(QPainter &p, const LineBand &band, const QList<QHash<QString, QString>> &lines, double k,
    double top)
{
    if (band.columns.isEmpty())
        return;
    auto mm = [k, top](const QRectF &r) { return QRectF(r.x() * k, (r.y() + top) * k, r.width() * k, r.height() * k); };
    const double left = band.columns.first().x;
    double right = left;
    for (const BandColumn &c : band.columns)
        right = std::max(right, c.x + c.width);
    const qsizetype rows = std::max<qsizetype>(band.rows, lines.size());
    const double bottom = band.top + band.titleHeight + rows * band.rowHeight;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, std::max(1.0, 0.25 * k)));
    for (const BandColumn &c : band.columns)
        drawFitted(p, mm(QRectF(c.x + 0.5, band.top, c.width - 1, band.titleHeight)), Qt::AlignCenter, c.title, band.titleFont);
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const double y = band.top + band.titleHeight + r * band.rowHeight;
        for (const BandColumn &c : band.columns)
            drawFitted(p, mm(QRectF(c.x + 0.8, y, c.width - 1.6, band.rowHeight)), c.align, lines[r].value(c.field), band.font);
    }
    if (!band.grid)
        return;
    p.setPen(QPen(Qt::black, std::max(1.0, 0.25 * k)));
    p.drawRect(mm(QRectF(left, band.top, right - left, bottom - band.top)));
    for (qsizetype r = 0; r <= rows; ++r) {
        const QRectF row = mm(QRectF(left, band.top + band.titleHeight + r * band.rowHeight, right - left, 0));
        p.drawLine(row.topLeft(), row.topRight());
    }
    for (qsizetype c = 1; c < band.columns.size(); ++c) {
        const QRectF column = mm(QRectF(band.columns[c].x, band.top, 0, bottom - band.top));
        p.drawLine(column.topLeft(), column.bottomLeft());
    }
}

void BillRenderer::paintSheet(QPainter &p, const PrintSheet &sheet, double top) const
{
    const double k = dotsPerMm(p);
    for (const TemplateItem &item : m_template.items)
        paintItem(p, item, sheet.header.value(item.field), k, top);
    paintBand(p, m_template.band, sheet.lines, k, top);
}

void BillRenderer::setupPrinter(QPrinter &printer) const
{
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(m_template.paper, QPageSize::Millimeter, m_template.name),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

QList<int> BillRenderer::pagesToPrint(const QPrinter &printer) const
{
    QList<int> pages;
    const QPageRanges ranges = printer.pageRanges();
    const bool someOnly = printer.printRange() == QPrinter::PageRange && !ranges.isEmpty();
    for (int page = 0; page < pageCount(); ++page) {
        if (!someOnly || ranges.contains(page + 1))
            pages.append(page);
    }
    // A printer driver that makes the copies itself gets each page once.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    if (copies == 1)
        return pages;
    QList<int> all;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            all += pages;
    } else {
        for (int page : pages)
            all.insert(all.size(), copies, page);
    }
    return all;
}

bool BillRenderer::print(QPrinter &printer) const
{
    const QList<int> pages = pagesToPrint(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            printer.newPage();
        paintPage(painter, pages.at(i));
    }
    return painter.end();
}

bool BillRenderer::writePdf(const QString &file) const
{
    QPdfWriter pdf(file);
    pdf.setResolution(600);
    pdf.setTitle(m_template.name);
    pdf.setCreator(QStringLiteral("Quvo"));
    pdf.setPageLayout(QPageLayout(QPageSize(m_template.paper, QPageSize::Millimeter, m_template.name),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    for (int page = 0; page < pageCount(); ++page) {
        if (page > 0)
            pdf.newPage();
        paintPage(painter, page);
    }
    return painter.end();
}

QImage BillRenderer::pageImage(int page, int dpi) const
{
    const double k = dpi / 25.4;
    QImage image(qRound(m_template.paper.width() * k), qRound(m_template.paper.height() * k), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (page < pageCount())
        paintPage(painter, page);
    return image;
}

bool BillRenderer::writeImages(const QString &file, int dpi) const
{
    const QFileInfo info(file);
    const char *format = info.suffix().toLower() == QLatin1String("png") ? "PNG" : "JPEG";
    for (int page = 0; page < pageCount(); ++page) {
        const QString name = page == 0 ? file
                                       : info.path() + QLatin1Char('/') + info.completeBaseName()
                + QStringLiteral("_%1.").arg(page + 1) + info.suffix();
        if (!pageImage(page, dpi).save(name, format))
            return false;
    }
    return true;
}
