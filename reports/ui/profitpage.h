#pragma once

#include "listpage.h"

class DateField;
class QComboBox;
class QLineEdit;
class SalesChart;
class TDemoDM;

// "利润查询": gross profit per product from each line's own purchase price,
// for the super user (005) only, with its amounts and profit by month.
class ProfitPage : public ListPage {
    Q_OBJECT
public:
    ProfitPage(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    // "查询". False when refused or stopped (said).
    bool query();
    // "导出Excel"
    void exportList();
    // The salesman list: every operator's name.
    void setSalesmen(const QStringList &names);

    SalesChart *monthChart() const { return m_months; }

    // Every time the page is shown: the last 30 days.
    void pageShown() override;

private:
    bool superUser();

    TDemoDM &m_dm;
    QLineEdit *m_product;
    QLineEdit *m_customer;
    DateField *m_from;
    DateField *m_to;
    QComboBox *m_salesman;
    SalesChart *m_months;
};
