#include "printjobs.h"

#include "billrenderer.h"
#include "errors.h"
#include "guarded.h"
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

const QString kNotFound = QStringLiteral("报表模板没有找到！");

// Adds "导出PDF" and "导出图片" to the preview's tool bar.
void addExports(QPrintPreviewDialog &dialog, const BillRenderer &renderer, Prompter &prompter)
{
    QToolBar *bar = dialog.findChild<QToolBar *>();
    if (!bar)
        return;
    bar->addSeparator();
    QAction *pdf = bar->addAction(QStringLiteral("导出PDF"));
    pdf->setObjectName(QStringLiteral("actExportPdf"));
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
    if (!QFileInfo::exists(file)) {
        m_prompter.warn(kNotFound);
        return false;
    }
    bool shown = false;
    runGuarded(m_prompter, [&] {
        BillRenderer renderer(BillTemplate::load(file), PrintData::readSheets(m_dm));
        QPrinter printer(QPrinter::HighResolution);
        renderer.setupPrinter(printer);
        if (output == Output::Print) {
            QPrintDialog dialog(&printer, parent);
            dialog.setObjectName(QStringLiteral("PrintDialog"));
            shown = ModalRunner::instance().run(dialog) != QDialog::Accepted || renderer.print(printer);
            return;
        }
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("PrintPreview"));
        dialog.setWindowTitle(QStringLiteral("打印预览"));
        dialog.resize(1000, 760);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&renderer](QPrinter *p) { renderer.print(*p); });
        addExports(dialog, renderer, m_prompter);
        ModalRunner::instance().run(dialog);
        shown = true;
    });
    return shown;
}

void PrintJobs::prepareDraft(const BillHeader &h, const DraftBill::Totals &shown)
{
    PrintData::numberDraft(m_dm, m_global);
    PrintData::fillFromDraft(m_dm, m_global,
        { h.outbound, shown.amount, shown.quantity, h.storage, h.salesman, h.note, h.manualNumber });
}

bool PrintJobs::previewDraft(const BillHeader &h, const DraftBill::Totals &shown, QWidget *parent)
{
    if (!m_prompter.ask(h.outbound ? QStringLiteral("您选择的是出库单，确认要打印吗？")
                                   : QStringLiteral("您选择的是入库单，确认要打印吗？")))
        return false;
    const bool filled = runGuarded(m_prompter, [&] {
        DraftBill(m_dm, m_global, m_prompter).stampHeader(h);
        prepareDraft(h, shown);
    });
    if (filled)
        show(h.outbound, Output::Preview, parent);
    return filled;
}

bool PrintJobs::printDraft(const BillHeader &h, const DraftBill::Totals &shown, QWidget *parent)
{
    return runGuarded(m_prompter, [&] { prepareDraft(h, shown); }) && show(h.outbound, Output::Print, parent);
}

void PrintJobs::reprint(const QString &billNumber, const QString &billType, QWidget *parent)
{
    const bool outbound = billType == QStringLiteral("出库单");
    const bool filled = runGuarded(m_prompter, [&] {
        PrintData::numberSaved(m_dm, m_global, billNumber);
        PrintData::fillFromSaved(m_dm, m_global, billNumber, outbound);
    });
    if (filled)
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
