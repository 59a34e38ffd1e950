#pragma once

#include "clearing.h"

#include <QDialog>

class DateField;
class Prompter;
class TDemoDM;

// "清除数据": removes the saved bills of a date range, keeping what
// `retention` keeps.
class ClearDialog : public QDialog {
    Q_OBJECT
public:
    ClearDialog(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr, const Clearing::Retention &retention = {});
    static void open(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr, const Clearing::Retention &retention = {});

    // "确定": true when removed (the dialog then closes).
    bool clear();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    Clearing::Retention m_retention;
    DateField *m_from;
    DateField *m_to;
};
