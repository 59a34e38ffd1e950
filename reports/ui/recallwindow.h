#pragma once

#include "recall.h"

#include <QDialog>

class DateField;
class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RecallCustomersView;
class RecallListView;
class TDemoDM;

// "登记联系": one contact with a customer of a recall: the day, the way and the result.
class ContactDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the dialog; true when the contact was recorded.
    static bool record(TDemoDM &dm, Prompter &prompter, qint64 recall, const QString &customer, QWidget *parent = nullptr);

    ContactDialog(TDemoDM &dm, Prompter &prompter, qint64 recall, const QString &customer, QWidget *parent = nullptr);
    // "确定": records; the dialog closes when it did.
    void confirm();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    qint64 m_recall;
    QString m_customer;
    DateField *m_date;
    QComboBox *m_way;
    QLineEdit *m_result;
};

// "召回": the recall of one batch: every customer who received it (the
// outbound lines of the batch trace) with phone, address, quantity and the
// contacts made so far, the contacts below; a contact is recorded for the
// current customer until the recall is closed. Exported and printed.
class RecallWindow : public QDialog {
    Q_OBJECT
public:
    // The open recall of `batch`, opened first (after asking) when it has none.
    static void openFor(TDemoDM &dm, Prompter &prompter, const QualityLock::Batch &batch, QWidget *parent = nullptr);
    // Recall `iid`, open or closed.
    static void show(TDemoDM &dm, Prompter &prompter, qint64 iid, QWidget *parent = nullptr);

    RecallWindow(TDemoDM &dm, Prompter &prompter, const Recall::Record &recall, QWidget *parent = nullptr);
    ~RecallWindow() override;

    // The customers and the contacts, read again.
    bool query();
    // "登记联系": a contact with the current customer.
    void recordContact();
    // "关闭召回", after asking.
    void closeRecall();
    void print();

private:
    void showState();

    TDemoDM &m_dm;
    Prompter &m_prompter;
    Recall::Record m_recall;
    RecallCustomersView *m_list;
    QTableView *m_contacts;
    class QGroupBox *m_state; // its title says whether contacts may still be recorded
};

// "召回记录": every recall (open ones first), opened by double click or "打开".
class RecallListWindow : public QDialog {
    Q_OBJECT
public:
    static void open(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    RecallListWindow(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~RecallListWindow() override;

    bool query();
    void openCurrent();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    RecallListView *m_list;
};
