#pragma once

#include "listpage.h"

class DateField;
class QButtonGroup;
class SalesChart;
class TDemoDM;

// "销售分析": outbound sales of a period by customer, product name or salesman,
// with a bar chart of the groups and a line of amounts by month.
class SalesAnalysisPage : public ListPage {
    Q_OBJECT
public:
    SalesAnalysisPage(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    enum Grouping { ByParty, ByName, BySalesman };

    // "查询". False when the dates stopped it (said).
    bool query();
    // "导出到Excel"
    void exportList();
    // "保存图表": both charts side by side in one PNG.
    void saveCharts();

    SalesChart *barChart() const { return m_bars; }
    SalesChart *monthChart() const { return m_months; }

    void prepareAfterLogin() override;

private:
    void groupingChosen(int grouping);

    TDemoDM &m_dm;
    DateField *m_from;
    DateField *m_to;
    QButtonGroup *m_grouping;
    SalesChart *m_bars;
    SalesChart *m_months;
};
