#pragma once

#include <QString>

class BillEntryPage;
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

    // "打印预览" on the entry page.
    void preview(BillEntryPage &page);
    // After "保存整张单据" when strdyf is "Y". False when the print failed.
    bool directPrint(BillEntryPage &page);
    // "重打印" of a saved bill (djlx "出库单" or "入库单").
    void reprint(const QString &billNumber, const QString &billType, QWidget *parent = nullptr);
    // "报表设计": the template of the paper setting and bill type.
    void design(bool outbound, QWidget *parent = nullptr);

    // The full path of the template for the current paper setting.
    QString templatePath(bool outbound) const;

private:
    enum class Output { Preview, Print };
    bool show(bool outbound, Output output, QWidget *parent);
    // Numbers the draft's sheets and fills the print tables from it and the page.
    void prepareDraft(BillEntryPage &page, const BillHeader &header);

    TDemoDM &m_dm;
    TGlobal &m_global;
    Prompter &m_prompter;
};
