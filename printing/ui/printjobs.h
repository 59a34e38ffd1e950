#pragma once

#include "billtemplate.h"
#include "draftbill.h"
#include "printdata.h"

#include <QSet>
#include <QString>
#include <optional>

struct BillHeader;
class Prompter;
class QPrinter;
class QWidget;
class TDemoDM;
class TGlobal;

// The print jobs: preview of the draft, the direct print after saving, the
// reprint of a saved bill, and the template designer.
class PrintJobs {
public:
    PrintJobs(TDemoDM &dm, TGlobal &global, Prompter &prompter);

    // "打印预览" of the draft with the entry page's header and shown totals:
    // writes the header into the draft lines, fills the print tables and
    // shows the preview. False when it stopped before filling them.
    bool previewDraft(const BillHeader &header, const DraftBill::Totals &shown, QWidget *parent = nullptr);
    // After "保存整张单据" when printing after saving is on. False when the print
    // failed; the user is told the bill is saved but not printed, and why.
    bool printDraft(const BillHeader &header, const DraftBill::Totals &shown, QWidget *parent = nullptr);
    // "重打印" of a saved bill (djlx "出库单" or "入库单").
    void reprint(const QString &billNumber, const QString &billType, QWidget *parent = nullptr);
    // The same for a saved bill whose type is read from its lines.
    void reprint(const QString &billNumber, QWidget *parent = nullptr);
    // "报表设计": the template of the paper setting and bill type.
    void design(bool outbound, QWidget *parent = nullptr);

    // Sheets made by a report (a statement of account, say) on the template
    // `file` (relative to the program's folder): the preview with its print,
    // PDF and image buttons, and the designer of that template.
    void previewSheets(const QString &file, const QList<PrintSheet> &sheets, QWidget *parent = nullptr);
    void designSheets(const QString &file, const QList<PrintSheet> &sheets, QWidget *parent = nullptr);
    // "随货同行单" of the saved bill `billNumber` on its template: the
    // preview with its print, PDF and image buttons. An inbound bill's note
    // shows purchase prices and needs "查看进价".
    void previewGoodsNote(const QString &billNumber, QWidget *parent = nullptr);
    // The designer of the goods-note template, with a made-up note.
    void designGoodsNote(QWidget *parent = nullptr);
    // The band rows of the template `file`, or 0 (said) when it cannot be read.
    int bandRows(const QString &file);

    // The full path of the template for the current paper setting.
    QString templatePath(bool outbound) const;

    // Why a printer did not start, for the user.
    static QString printerFault(const QPrinter &printer);

private:
    enum class Output { Preview, PrintSaved };
    // The template of the paper setting, or nothing when it is missing or broken (said).
    std::optional<BillTemplate> loadTemplate(bool outbound);
    // Lines per sheet: the setting, but never more than the template's band holds.
    int linesPerSheet(const BillTemplate &tmpl);
    bool show(const BillTemplate &tmpl, Output output, QWidget *parent, const QList<PrintSheet> *sheets = nullptr);
    std::optional<BillTemplate> loadFile(const QString &file);
    // Numbers the draft's sheets and fills the print tables from it and the page's fields.
    bool prepareDraft(const BillHeader &header, const DraftBill::Totals &shown, const BillTemplate &tmpl);

    TDemoDM &m_dm;
    TGlobal &m_global;
    Prompter &m_prompter;
    QSet<QString> m_mismatchSaid;
};
