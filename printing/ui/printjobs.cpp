/*
 * Runs the bill print jobs. Each entry point checks the operator's right to see purchase prices
 * where they would show, loads a template through loadFile, fills the print tables through
 * PrintData, and ends in show. show renders with BillRenderer into a print dialog or a preview.
 * Each step that can fail runs inside runGuarded, and a failed step stops the chain before later
 * steps start. The draft path stamps the header, numbers the sheets with linesPerSheet, then fills
 * and previews or prints; the reprint path does the same from a saved bill. m_mismatchSaid is the
 * only state kept between calls.
 */
#include "printjobs.h"

#include "billrenderer.h"
#include "errors.h"
#include "goodsnote.h"
#include "guarded.h"
#include "operatorrights.h"
#include "printdata.h"
#include "programpaths.h"
#include "prompter.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"
#include "templatedesigner.h"
#include "tglobal.h"
#include "windowfit.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace {

// Shared by loadFile, designSheets and design, so a missing template gives the same warning
// wherever it is found missing.
const QString kNotFound = QStringLiteral("报表模板没有找到！");

// Adds "导出PDF" and "导出图片" to the preview's tool bar.
void addExports(QPrintPreviewDialog &dialog, const BillRenderer &renderer, Prompter &prompter)
{
    // The tool bar is looked up among the preview dialog's children; when there is none, the
    // exports are not offered.
    QToolBar *bar = dialog.findChild<QToolBar *>();
    if (!bar)
        return;
    bar->addSeparator();
    QAction *pdf = bar->addAction(QStringLiteral("导出PDF"));
    pdf->setObjectName(QStringLiteral("actExportPdf"));
    // The lambdas hold references to the dialog, renderer and prompter. This holds because the
    // dialog is the connection's context and runs modally inside show, where the renderer lives.
    QObject::connect(pdf, &QAction::triggered, &dialog, [&dialog, &renderer, &prompter] {
        const QString file = FileDialogs::instance().saveFile(&dialog, QStringLiteral("导出PDF"), QString(),
            QStringLiteral("PDF 文件 (*.pdf)"));
        // An empty name means the save dialog was cancelled, so nothing is written and nothing is
        // said.
        if (file.isEmpty())
            return;
        if (renderer.writePdf(file))
            prompter.info(QStringLiteral("已导出：%1").arg(file));
        else
            prompter.warn(QStringLiteral("不能写入文件：%1").arg(file));
    });
    QAction *image = bar->addAction(QStringLiteral("导出图片"));
    image->setObjectName(QStringLiteral("actExportImage"));
    QObject::connect(image, &QAction::triggered, &dialog, [&dialog, &renderer, &prompter] {
        QString file = FileDialogs::instance().saveFile(&dialog, QStringLiteral("导出图片"), QString(),
            QStringLiteral("PNG 图片 (*.png);;JPEG 图片 (*.jpg)"));
        if (file.isEmpty())
            return;
        // The suffix is compared in lower case, so "bill.JPG" is kept as it is, while "bill"
        // becomes "bill.png" and "bill.bmp" becomes "bill.bmp.png".
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix != QLatin1String("png") && suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg"))
            file += QStringLiteral(".png");
        if (renderer.writeImages(file))
            prompter.info(QStringLiteral("已导出：%1").arg(file));
        else
            prompter.warn(QStringLiteral("不能写入文件：%1").arg(file));
    });
}

} // namespace

PrintJobs::PrintJobs(TDemoDM &dm, TGlobal &global, Prompter &prompter)
    : m_dm(dm)
    , m_global(global)
    , m_prompter(prompter)
{
}

QString PrintJobs::templatePath(bool outbound) const
{
    // The file name comes from PrintData::templateFile for the setting in m_global.stra2 and the
    // bill direction, resolved against the program's folder.
    return QDir(ProgramPaths::dir()).filePath(PrintData::templateFile(m_global.stra2, outbound));
}

std::optional<BillTemplate> PrintJobs::loadTemplate(bool outbound)
{
    return loadFile(templatePath(outbound));
}

std::optional<BillTemplate> PrintJobs::loadFile(const QString &file)
{
    // The existence check comes first, so a missing file gets the plain not-found warning rather
    // than whatever load would raise.
    if (!QFileInfo::exists(file)) {
        m_prompter.warn(kNotFound);
        return std::nullopt;
    }
    std::optional<BillTemplate> loaded;
    // If load does not complete inside runGuarded, loaded keeps its empty value and the caller
    // stops.
    runGuarded(m_prompter, [&] { loaded = BillTemplate::load(file); });
    return loaded;
}

int PrintJobs::linesPerSheet(const BillTemplate &tmpl)
{
    // Worked case: a setting of 20 with a band of 12 gives 12 and one warning; a setting of 10, or
    // a band of 0 rows, gives the setting unchanged.
    const int wanted = PrintData::linesPerSheet(m_global);
    const int room = tmpl.band.rows;
    if (room <= 0 || wanted <= room)
        return wanted;
    // More lines than the band holds would paint over the totals and the next
    // sheet: the template decides, and the mismatch is said once.
    const QString key = tmpl.name + QLatin1Char('/') + QString::number(wanted);
    if (!m_mismatchSaid.contains(key)) {
        m_mismatchSaid.insert(key);
        m_prompter.warn(QStringLiteral("设置的每张单据打印%1行，报表模板“%2”每张只能打%3行：按每张%3行打印。")
                            .arg(wanted)
                            .arg(tmpl.name)
                            .arg(room));
    }
    return room;
}

QString PrintJobs::printerFault(const QPrinter &printer)
{
    // Checked in this order: a print-to-file target is blamed on the file, then a missing printer
    // name, then the named printer.
    if (!printer.outputFileName().isEmpty())
        return QStringLiteral("不能写入文件%1").arg(QDir::toNativeSeparators(printer.outputFileName()));
    if (printer.printerName().isEmpty())
        return QStringLiteral("没有可用的打印机");
    return QStringLiteral("打印机“%1”不能启动").arg(printer.printerName());
}

bool PrintJobs::show(const BillTemplate &tmpl, Output output, QWidget *parent, const QList<PrintSheet> *sheets)
{
    bool shown = false;
    runGuarded(m_prompter, [&] {
        // Sheets passed in by a report are drawn as given; otherwise the sheets are read from the
        // print tables that prepareDraft or reprint filled just before.
        BillRenderer renderer(tmpl, sheets ? *sheets : PrintData::readSheets(m_dm));
        QPrinter printer(QPrinter::HighResolution);
        renderer.setupPrinter(printer);
        if (output != Output::Preview) {
            QPrintDialog dialog(&printer, parent);
            dialog.setObjectName(QStringLiteral("PrintDialog"));
            // The dialog's page range is limited to 1 through the renderer's page count.
            dialog.setMinMax(1, renderer.pageCount());
            if (ModalRunner::instance().run(dialog) != QDialog::Accepted) {
                // A cancelled print dialog counts as done, so printDraft returns true and no
                // failure is reported.
                shown = true;
                return;
            }
            shown = renderer.print(printer);
            if (!shown) {
                m_prompter.warn(output == Output::PrintSaved
                        ? QStringLiteral("单据已保存，但没有打印：%1。").arg(printerFault(printer))
                        : QStringLiteral("单据没有打印：%1。").arg(printerFault(printer)));
            }
            return;
        }
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("PrintPreview"));
        dialog.setWindowTitle(QStringLiteral("打印预览"));
        WindowFit::resize(&dialog, QSize(1000, 760));
        // The preview asks for pages on each refresh and when its own print button is used; a
        // failed print there is reported with the same printer fault text.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this, &renderer](QPrinter *p) {
            if (!renderer.print(*p))
                m_prompter.warn(QStringLiteral("单据没有打印：%1。").arg(printerFault(*p)));
        });
        addExports(dialog, renderer, m_prompter);
        ModalRunner::instance().run(dialog);
        // A preview counts as shown once the dialog closes, whatever the user did in it.
        shown = true;
    });
    return shown;
}

bool PrintJobs::prepareDraft(const BillHeader &h, const DraftBill::Totals &shown, const BillTemplate &tmpl)
{
    return runGuarded(m_prompter, [&] {
        // Numbering comes before filling, and the line count is capped by the template's band, so
        // the sheets match what the renderer can draw.
        PrintData::numberDraft(m_dm, linesPerSheet(tmpl));
        PrintData::fillFromDraft(m_dm, m_global,
            { h.outbound, shown.amount, shown.quantity, h.storage, h.salesman, h.note, h.manualNumber });
    });
}

bool PrintJobs::previewDraft(const BillHeader &h, const DraftBill::Totals &shown, QWidget *parent)
{
    // A preview prints nothing by itself: it opens without a question.
    if (!runGuarded(m_prompter, [&] {
            // The header is stamped in the same guarded step as the rights check, so a refused
            // right leaves the draft unstamped and no template is loaded.
            DraftBill draft(m_dm, m_global, m_prompter);
            // A saved inbound bill prints the purchase prices it does not show.
            if (draft.pricesHidden())
                OperatorRights::demand(m_dm, OperatorRights::Right::PurchasePrices);
            draft.stampHeader(h);
        }))
        return false;
    const std::optional<BillTemplate> tmpl = loadTemplate(h.outbound);
    if (!tmpl || !prepareDraft(h, shown, *tmpl))
        return false;
    // show's result is not passed on: once the tables are filled, previewDraft reports true.
    show(*tmpl, Output::Preview, parent);
    return true;
}

bool PrintJobs::printDraft(const BillHeader &h, const DraftBill::Totals &shown, QWidget *parent)
{
    const std::optional<BillTemplate> tmpl = loadTemplate(h.outbound);
    // Short-circuit order: without a template nothing is filled, and a failed fill opens no print
    // dialog; both cases give false.
    return tmpl && prepareDraft(h, shown, *tmpl) && show(*tmpl, Output::PrintSaved, parent);
}

void PrintJobs::reprint(const QString &billNumber, const QString &billType, QWidget *parent)
{
    // Only the exact type "出库单" is outbound; any other string, an empty one included, is treated
    // as inbound and needs the purchase-price right.
    const bool outbound = billType == QStringLiteral("出库单");
    // An inbound bill prints its purchase prices.
    if (!outbound && !runGuarded(m_prompter, [&] {
            OperatorRights::demand(m_dm, OperatorRights::Right::PurchasePrices, billNumber);
        }))
        return;
    const std::optional<BillTemplate> tmpl = loadTemplate(outbound);
    if (!tmpl)
        return;
    // Both calls share one guard, so a failure in numbering skips the filling and the preview.
    const bool filled = runGuarded(m_prompter, [&] {
        PrintData::numberSaved(m_dm, linesPerSheet(*tmpl), billNumber);
        PrintData::fillFromSaved(m_dm, m_global, billNumber, outbound);
    });
    if (filled)
        show(*tmpl, Output::Preview, parent);
}

void PrintJobs::reprint(const QString &billNumber, QWidget *parent)
{
    QString type;
    // The stored type feeds the other overload, so the rights check and the template choice follow
    // the bill as saved.
    if (runGuarded(m_prompter, [&] { type = GoodsNote::billType(m_dm, billNumber); }))
        reprint(billNumber, type, parent);
}

void PrintJobs::previewSheets(const QString &file, const QList<PrintSheet> &sheets, QWidget *parent)
{
    // The file is resolved against the program folder, and the given sheets are used instead of
    // reading the print tables.
    if (const std::optional<BillTemplate> tmpl = loadFile(QDir(ProgramPaths::dir()).filePath(file)))
        show(*tmpl, Output::Preview, parent, &sheets);
}

void PrintJobs::designSheets(const QString &file, const QList<PrintSheet> &sheets, QWidget *parent)
{
    // Checked here so that a missing file gets the same not-found warning as the print paths
    // before the designer is asked to load it.
    const QString path = QDir(ProgramPaths::dir()).filePath(file);
    if (!QFileInfo::exists(path)) {
        m_prompter.warn(kNotFound);
        return;
    }
    TemplateDesigner::open(path, m_dm, m_prompter, parent, sheets);
}

void PrintJobs::previewGoodsNote(const QString &billNumber, QWidget *parent)
{
    if (!runGuarded(m_prompter, [&] {
            if (GoodsNote::billType(m_dm, billNumber) != QStringLiteral("出库单"))
                OperatorRights::demand(m_dm, OperatorRights::Right::PurchasePrices, billNumber);
        }))
        return;
    // The template is loaded here for its band height and loaded again by previewSheets. A missing
    // or broken template has already been reported by loadFile; a band of zero rows also stops
    // here, without a message.
    const int rows = bandRows(GoodsNote::templateFile);
    if (rows <= 0)
        return;
    QList<PrintSheet> sheets;
    // The note's sheets are cut to the band's row count, so each sheet fits one band.
    if (runGuarded(m_prompter, [&] { sheets = GoodsNote::sheets(m_dm, m_global, billNumber, rows); }))
        previewSheets(GoodsNote::templateFile, sheets, parent);
}

void PrintJobs::designGoodsNote(QWidget *parent)
{
    const int rows = bandRows(GoodsNote::templateFile);
    if (rows > 0)
        designSheets(GoodsNote::templateFile, GoodsNote::sample(rows), parent);
}

int PrintJobs::bandRows(const QString &file)
{
    const std::optional<BillTemplate> tmpl = loadFile(QDir(ProgramPaths::dir()).filePath(file));
    // Zero also means "unreadable", so callers treat a band without rows the same as a missing
    // template.
    return tmpl ? tmpl->band.rows : 0;
}

void PrintJobs::design(bool outbound, QWidget *parent)
{
    const QString file = templatePath(outbound);
    if (!QFileInfo::exists(file)) {
        m_prompter.warn(kNotFound);
        return;
    }
    // design passes no sheets, so open falls back to the print tables or to made-up lines.
    TemplateDesigner::open(file, m_dm, m_prompter, parent);
}
