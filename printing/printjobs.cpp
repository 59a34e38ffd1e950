/*
 * Runs the bill print jobs: each entry point fills the print tables first and then calls show,
 * which loads the template for the paper setting and bill type, renders the sheets read back from
 * the data module, and opens either the print dialog or a preview with export actions. preview and
 * directPrint both go through prepareDraft, which numbers the draft lines into sheets before
 * filling the tables from the page. reprint does the same from a saved bill. A QuvoError at any
 * step is shown through the prompter and not passed on.
 */
#include "printjobs.h"

#include "billentrypage.h"
#include "billrenderer.h"
#include "errors.h"
#include "printdata.h"
#include "programpaths.h"
#include "prompter.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"
#include "templatedesigner.h"
#include "tglobal.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace {

// Shown by both show and design when no file exists at the path built from the paper setting and
// bill type.
const QString kNotFound = QStringLiteral("报表模板没有找到！");

// Adds "导出PDF" and "导出图片" to the preview's tool bar.
void addExports(QPrintPreviewDialog &dialog, const BillRenderer &renderer, Prompter &prompter)
{
    // The preview dialog's tool bar is found by type; when there is none, the dialog simply has no
    // export actions.
    QToolBar *bar = dialog.findChild<QToolBar *>();
    if (!bar)
        return;
    bar->addSeparator();
    QAction *pdf = bar->addAction(QStringLiteral("导出PDF"));
    pdf->setObjectName(QStringLiteral("actExportPdf"));
    // The lambdas capture the dialog, renderer and prompter by reference; all three live in show's
    // scope while the modal dialog runs, and each connection is bound to the dialog.
    QObject::connect(pdf, &QAction::triggered, &dialog, [&dialog, &renderer, &prompter] {
        const QString file = FileDialogs::instance().saveFile(&dialog, QStringLiteral("导出PDF"), QString(),
            QStringLiteral("PDF 文件 (*.pdf)"));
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
        // Only png, jpg and jpeg are kept as given, compared case-insensitively; any other or
        // missing suffix gets .png appended, so "bill" becomes "bill.png" and "bill.gif" becomes
        // "bill.gif.png".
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
    return QDir(ProgramPaths::dir()).filePath(PrintData::templateFile(m_global.stra2, outbound));
}

bool PrintJobs::show(bool outbound, Output output, QWidget *parent)
{
    const QString file = templatePath(outbound);
    // This is checked before loading, so a missing template gives the fixed message and false
    // rather than a load error.
    if (!QFileInfo::exists(file)) {
        m_prompter.warn(kNotFound);
        return false;
    }
    try {
        // A QuvoError from loading the template, reading the sheets or rendering is caught below,
        // and show then returns false.
        BillRenderer renderer(BillTemplate::load(file), readPrintSheets(m_dm));
        QPrinter printer(QPrinter::HighResolution);
        renderer.setupPrinter(printer);
        if (output == Output::Print) {
            QPrintDialog dialog(&printer, parent);
            dialog.setObjectName(QStringLiteral("PrintDialog"));
            // Cancelling the print dialog is not a failure and returns true, so directPrint does
            // not report a failed print.
            if (ModalRunner::instance().run(dialog) != QDialog::Accepted)
                return true;
            return renderer.print(printer);
        }
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("PrintPreview"));
        dialog.setWindowTitle(QStringLiteral("打印预览"));
        dialog.resize(1000, 760);
        // The preview asks for pages whenever it needs them; each request renders again through
        // the same renderer onto the printer it is given.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&renderer](QPrinter *p) { renderer.print(*p); });
        addExports(dialog, renderer, m_prompter);
        ModalRunner::instance().run(dialog);
        return true;
    } catch (const QuvoError &e) {
        m_prompter.warn(e.message());
    }
    return false;
}

void PrintJobs::prepareDraft(BillEntryPage &page, const BillHeader &h)
{
    // Numbering comes first, so the draft lines carry their sheet numbers before the print tables
    // are filled from them.
    PrintData::numberDraft(m_dm, m_global);
    if (page.displayedTotalAmount().isEmpty())
        page.setDisplayedTotalAmount(QStringLiteral("0"));
    PrintData::fillFromDraft(m_dm, m_global,
        { h.outbound, page.displayedTotalAmount(), page.displayedTotalQuantity(), h.storage, h.salesman, h.note,
            h.manualNumber });
}

void PrintJobs::preview(BillEntryPage &page)
{
    const NamedQuery &draft = *m_dm.qsplsb;
    if (!draft.isOpen() || draft.rowCount() == 0)
        return;
    const BillHeader h = page.header();
    if (reportMissing(m_prompter,
            { { h.date, "日期不能为空！" }, { h.billNumber, "单据号不能为空！" }, { h.party, "客户名称不能为空！" } }))
        return;
    LineFields line = page.line();
    for (QString *number : { &line.price, &line.quantity, &line.amount }) {
        if (number->isEmpty())
            *number = QStringLiteral("0");
    }
    page.setLine(line);
    if (!m_prompter.ask(h.outbound ? QStringLiteral("您选择的是出库单，确认要打印吗？")
                                   : QStringLiteral("您选择的是入库单，确认要打印吗？")))
        return;
    try {
        // The order is stamp the header into the draft, number and fill, then reopen the draft; an
        // error at any step warns and skips the preview.
        page.draft().stampHeader(h);
        prepareDraft(page, h);
        page.reopenDraft();
    } catch (const QuvoError &e) {
        m_prompter.warn(e.message());
        return;
    }
    show(h.outbound, Output::Preview, &page);
}

bool PrintJobs::directPrint(BillEntryPage &page)
{
    const NamedQuery &draft = *m_dm.qsplsb;
    // A closed or empty draft counts as success here, so the save that led to this call is not
    // reported as a failed print.
    if (!draft.isOpen() || draft.rowCount() == 0)
        return true;
    const BillHeader h = page.header();
    try {
        // Unlike preview, this path checks no header fields, stamps nothing and asks for no
        // confirmation.
        prepareDraft(page, h);
    } catch (const QuvoError &e) {
        m_prompter.warn(e.message());
        return false;
    }
    return show(h.outbound, Output::Print, &page);
}

void PrintJobs::reprint(const QString &billNumber, const QString &billType, QWidget *parent)
{
    // Any bill type other than exactly "出库单" is treated as inbound.
    const bool outbound = billType == QStringLiteral("出库单");
    try {
        PrintData::numberSaved(m_dm, m_global, billNumber);
        PrintData::fillFromSaved(m_dm, m_global, billNumber, outbound);
    } catch (const QuvoError &e) {
        m_prompter.warn(e.message());
        return;
    }
    show(outbound, Output::Preview, parent);
}

void PrintJobs::design(bool outbound, QWidget *parent)
{
    const QString file = templatePath(outbound);
    if (!QFileInfo::exists(file)) {
        m_prompter.warn(kNotFound);
        return;
    }
    TemplateDesigner::open(file, m_dm, m_prompter, parent);
}
