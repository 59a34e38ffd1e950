#pragma once

#include "bookings.h"
#include "listpage.h"

class DateField;
class QButtonGroup;
class QLineEdit;
class QTabWidget;
class QTableView;
class TDemoDM;

// "单据汇总(付款和收款管理)": one row per saved bill with what is paid and what is
// open on it; below, the selected bill's lines, receipts or payments, and the
// booking and deleting of receipts and payments.
class BillSummaryPage : public ListPage {
    Q_OBJECT
public:
    BillSummaryPage(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    enum Tab { LinesTab, ReceiptsTab, PaymentsTab };

    // "查询". False when a field stopped it.
    bool query();
    // "新增还款" / "新增付款"
    void addBooking(Bookings::Direction direction);
    // "删除还款" / "删除付款"
    void deleteBooking(Bookings::Direction direction);
    // The three exports.
    void exportSummary();
    void exportBookings();

    QTabWidget *tabs() const { return m_tabs; }

    void pageShown() override;
    void prepareAfterLogin() override;

private:
    // Shows the current bill's lines or bookings in the tab that is showing.
    void showSelected();
    void typeChosen(int type);
    QWidget *bookingTab(Bookings::Direction direction, QTableView *&grid);
    // Re-runs the summary with its statement and returns to the remembered bill.
    void requery();

    TDemoDM &m_dm;
    QLineEdit *m_party;
    QLineEdit *m_billNumber;
    DateField *m_from;
    DateField *m_to;
    QButtonGroup *m_state;
    QButtonGroup *m_type;
    QTabWidget *m_tabs;
    QTableView *m_lines;
    QTableView *m_receipts;
    QTableView *m_payments;
};
