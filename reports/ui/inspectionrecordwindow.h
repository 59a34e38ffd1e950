#pragma once

#include <QDialog>

class InspectionListView;
class NamedQuery;
class Prompter;
class TDemoDM;

// The inspection on arrival as lists: "验收记录", the records of the lines
// inspected (the fields a record of acceptance holds, cold chain included),
// and "待验收", the inbound lines not yet accepted, whose "验收" opens the
// inspection of the lines chosen. Both filter by date, supplier, product and
// batch, export and print.
class InspectionRecordWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Records, Awaiting };

    static void open(TDemoDM &dm, Prompter &prompter, Kind kind, QWidget *parent = nullptr);

    InspectionRecordWindow(TDemoDM &dm, Prompter &prompter, Kind kind, QWidget *parent = nullptr);
    ~InspectionRecordWindow() override;

    // "查询"
    bool query();
    // "验收" (待验收 only): the selected lines, or the current one.
    void inspect();
    // "打印"
    void print();
    InspectionListView *list() const { return m_list; }

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    Kind m_kind;
    NamedQuery *m_query;
    InspectionListView *m_list;
};
