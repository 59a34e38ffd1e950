#pragma once

#include <QDialog>

class DateField;
class Prompter;
class TDemoDM;

// "清除数据": removes the saved bills of a date range.
class ClearDialog : public QDialog {
    Q_OBJECT
public:
    ClearDialog(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);
    static void open(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    // "确定": true when removed (the dialog then closes).
    bool clear();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    DateField *m_from;
    DateField *m_to;
};
