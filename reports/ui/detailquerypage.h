#pragma once

#include "listpage.h"

class BillEntryPage;
class DateField;
class PrintJobs;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class TDemoDM;

// "单据明细查询": saved bill lines by party, bill number, product, dates, type
// and salesman, with their total quantity and amount; the bill of a line is
// re-opened on the entry page ("修改"), reprinted or the list exported.
class DetailQueryPage : public ListPage {
    Q_OBJECT
public:
    // `showEntryPage` makes the entry page the visible page.
    DetailQueryPage(TDemoDM &dm, Prompter &prompter, BillEntryPage &entry, PrintJobs &jobs,
        std::function<void()> showEntryPage, QWidget *parent = nullptr);

    // "查询". False when a field stopped it (its message shown, the list closed).
    bool query();
    // "修改"
    void reopenBill();
    // "重打印"
    void reprint();
    // "导出明细到Excel"
    void exportList();
    // The salesman list: every operator's name, refilled when the entry page starts a bill.
    void setSalesmen(const QStringList &names);

    void pageShown() override;
    void prepareAfterLogin() override;

private:
    // A void bill (作废) is only shown: said when the current line is one.
    bool refusedAsVoid();
    void typeChosen(int type);

    TDemoDM &m_dm;
    BillEntryPage &m_entry;
    PrintJobs &m_jobs;
    std::function<void()> m_showEntryPage;

    QLabel *m_partyLabel;
    QLineEdit *m_party;
    QLineEdit *m_billNumber;
    QLineEdit *m_product;
    DateField *m_from;
    DateField *m_to;
    QComboBox *m_salesman;
    QButtonGroup *m_type;
    QButtonGroup *m_sort;
};
