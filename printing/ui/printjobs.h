#pragma once

#include "draftbill.h"

#include <QString>

struct BillHeader;
class Prompter;
class QWidget;
class TDemoDM;
class TGlobal;

// The print jobs: preview of the draft, the direct print after saving, the
// reprint of a saved bill, and the template designer.
class PrintJobs {
public:
    PrintJobs(TDemoDM &dm, TGlobal &global, Prompter &prompter);

    // "打印预览" of the draft with the entry page's header and shown totals:
    // asks, writes the header into the draft lines, fills the print tables and
    // shows the preview. False when it stopped before filling them.
    bool previewDraft(const BillHeader &header, const DraftBill::Totals &shown, QWidget *parent = nullptr);
    // After "保存整张单据" when printing after saving is on. False when the print failed.
    bool printDraft(const BillHeader &header, const DraftBill::Totals &shown, QWidget *parent = nullptr);
    // "重打印" of a saved bill (djlx "出库单" or "入库单").
    void reprint(const QString &billNumber, const QString &billType, QWidget *parent = nullptr);
    // "报表设计": the template of the paper setting and bill type.
    void design(bool outbound, QWidget *parent = nullptr);

    // The full path of the template for the current paper setting.
    QString templatePath(bool outbound) const;

private:
    enum class Output { Preview, Print };
    bool show(bool outbound, Output output, QWidget *parent);
    // Numbers the draft's sheets and fills the print tables from it and the page's fields.
    void prepareDraft(const BillHeader &header, const DraftBill::Totals &shown);

    TDemoDM &m_dm;
    TGlobal &m_global;
    Prompter &m_prompter;
};
