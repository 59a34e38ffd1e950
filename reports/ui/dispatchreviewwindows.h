#pragma once

#include <QDialog>

class Prompter;
class ReviewListView;
class TDemoDM;

// "出库复核": the saved outbound bills waiting for their review at dispatch
// (none yet, or voided by a re-save), filtered by date, customer, product and
// batch; "复核" reviews the current one.
class PendingReviewWindow : public QDialog {
    Q_OBJECT
public:
    static void open(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    PendingReviewWindow(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~PendingReviewWindow() override;

    // "查询"
    bool query();
    // "复核": the current bill's review; the list is run again after it.
    void reviewCurrent();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    ReviewListView *m_list;
};

// "出库复核记录": every review kept, line by line (出库单号, 销售日期, 购货单位,
// 名称, 规格型号, 注册证号, 生产企业, 批号, 有效期, 数量, 复核人, 复核日期, 结论,
// and its state: void after a re-save, marked when the bill was deleted),
// filtered by the sale's date, customer, product and batch; exported and printed.
class ReviewRecordWindow : public QDialog {
    Q_OBJECT
public:
    static void open(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    ReviewRecordWindow(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~ReviewRecordWindow() override;

    // "查询"
    bool query();
    // "打印"
    void print();

private:
    ReviewListView *m_list;
};
