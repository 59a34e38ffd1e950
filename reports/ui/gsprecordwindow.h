#pragma once

#include "gsprecords.h"

#include <QDialog>
#include <memory>

class GspRecordView;
class NamedQuery;
class Prompter;
class TDemoDM;

// "采购记录" and "销售记录": the record's lines filtered by date, party,
// product and batch, with their total quantity and amount, exported and
// printed. Only reads.
class GspRecordWindow : public QDialog {
    Q_OBJECT
public:
    static void open(TDemoDM &dm, Prompter &prompter, GspRecords::Kind kind, QWidget *parent = nullptr);

    GspRecordWindow(TDemoDM &dm, Prompter &prompter, GspRecords::Kind kind, QWidget *parent = nullptr);
    ~GspRecordWindow() override;

    // "查询"
    bool query();
    // "打印": the grid as it stands, with the filter and the totals.
    void print();
    static QString title(GspRecords::Kind kind);

private:
    GspRecords::Kind m_kind;
    std::unique_ptr<NamedQuery> m_query;
    GspRecordView *m_view;
};
