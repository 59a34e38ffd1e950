#pragma once

#include "billfields.h"

#include <QDialog>

class BatchTraceList;
class Prompter;
class TDemoDM;

// "批号追溯": every saved line of one batch, who supplied it and who received
// it, with the quantities in and out: what a recall needs.
class BatchTraceDialog : public QDialog {
    Q_OBJECT
public:
    static void show(TDemoDM &dm, Prompter &prompter, const BatchKey &key, QWidget *parent = nullptr);

    BatchTraceDialog(TDemoDM &dm, Prompter &prompter, const BatchKey &key, QWidget *parent = nullptr);
    ~BatchTraceDialog() override;

    // The lines and the totals in and out. False when it failed (said).
    bool query();
    // "打印"
    void print();

private:
    BatchKey m_key;
    BatchTraceList *m_list;
};
