#pragma once

#include "accountstatement.h"
#include "framepage.h"

#include <optional>

class DateField;
class DebtBookingList;
class DebtTotalsList;
class PrintJobs;
class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class TDemoDM;
class TGlobal;
class TotalsBar;

// "应收款查询" (receipts: customers and outbound bills) and "应付款查询"
// (payments: suppliers and inbound bills): the debt per party with its grand
// total, the list of bookings over a period, and the statement of account of
// one party, printed through the bill templates.
class DebtPage : public FramePage {
    Q_OBJECT
public:
    DebtPage(TDemoDM &dm, TGlobal &global, Prompter &prompter, PrintJobs &jobs, Bookings::Direction direction,
        QWidget *parent = nullptr);

    enum Tab { TotalsTab, BookingsTab, StatementTab };
    QTabWidget *tabs() const { return m_tabs; }

    // "统计"
    bool count();
    // "查询"
    bool queryBookings();
    // "生成对账单": the statement of the party and period typed, with each
    // bill's goods under it when "含商品明细" is ticked. False when something
    // stopped it (said).
    bool makeStatement();
    const AccountStatement &statement() const { return m_statement; }
    // "打印预览" (print and PDF from there), "导出Excel", "修改模板".
    void previewStatement();
    void exportStatement();
    void designStatement();

    void pageShown() override;

private:
    QWidget *statementTab();
    // The party the typed text names: the name itself when a bill or the party
    // list has it, else found by name or pinyin initials as the entry page
    // finds it (a choice when several match). Nothing, said, when none does.
    std::optional<QString> statementParty();
    void showStatement();

    TDemoDM &m_dm;
    TGlobal &m_global;
    Prompter &m_prompter;
    PrintJobs &m_jobs;
    Bookings::Direction m_direction;
    QTabWidget *m_tabs;
    DebtTotalsList *m_totals;
    DebtBookingList *m_bookings;
    QLineEdit *m_statementParty = nullptr;
    DateField *m_statementFrom = nullptr;
    DateField *m_statementTo = nullptr;
    QCheckBox *m_statementItems = nullptr;
    QLabel *m_statementContact = nullptr;
    QStandardItemModel *m_statementModel = nullptr;
    QTableView *m_statementGrid = nullptr;
    TotalsBar *m_statementTotals = nullptr;
    AccountStatement m_statement;
    bool m_statementMade = false;
};
