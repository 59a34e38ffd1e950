#pragma once

#include <QDialog>

class Prompter;
class StocktakingList;
class TDemoDM;

// "仓库盘点记录": the count records, new counts and their deletion.
class StocktakingWindow : public QDialog {
    Q_OBJECT
public:
    // Opens the window (modal) and closes its list when it goes.
    static void open(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    StocktakingWindow(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~StocktakingWindow() override;

    // "查询"
    bool query();
    // "盘点数据新增"
    void addCounts();
    // "删除盘点记录"
    void deleteCount();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    StocktakingList *m_list;
};
