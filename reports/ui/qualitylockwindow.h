#pragma once

#include "qualitylock.h"

#include <QDialog>
#include <optional>

class LockListView;
class Prompter;
class QComboBox;
class QLineEdit;
class TDemoDM;

// "质量锁定": one batch to lock, with its reason and a note. The batch comes
// filled in from the stock or trace row it was opened on, or is typed.
class LockDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the dialog; true when the batch was locked.
    static bool lock(TDemoDM &dm, Prompter &prompter, const QualityLock::Batch &batch, QWidget *parent = nullptr);

    LockDialog(TDemoDM &dm, Prompter &prompter, const QualityLock::Batch &batch, QWidget *parent = nullptr);
    // "确定": locks; the dialog closes when it did.
    void confirm();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    QLineEdit *m_name;
    QLineEdit *m_spec;
    QLineEdit *m_batch;
    QComboBox *m_reason;
    QLineEdit *m_note;
};

// "质量锁定与召回": the batches locked (or every lock ever made), locking one,
// unlocking the current one, the recall of its batch, export.
class QualityLockWindow : public QDialog {
    Q_OBJECT
public:
    static void open(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    QualityLockWindow(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~QualityLockWindow() override;

    bool query();
    // "锁定…": a batch typed in the dialog (the filters' product and batch filled in).
    void lockNew();
    // "解锁": the current lock, after asking why.
    void unlockCurrent();
    // "召回": the recall of the current row's batch.
    void recallCurrent();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    LockListView *m_list;
};
