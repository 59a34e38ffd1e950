#pragma once

#include "listpage.h"

#include <functional>

class DateField;
class QComboBox;
class QLabel;
class QLineEdit;
class TDemoDM;

// "操作日志": the log of what was done, for the super user: date range,
// operator, action and bill-number filters, export, the line that says
// whether the chain of entries is whole ("日志完整") or where it breaks (also
// against the witnesses kept outside the database), and the head's short
// hash for an owner who notes it on paper.
class OperationLogPage : public ListPage {
    Q_OBJECT
public:
    // Writes the grid to a file the operator picks (the grid exports of the
    // program); the page has no export button without one.
    using Exporter = std::function<bool(QTableView *, Prompter &)>;

    OperationLogPage(TDemoDM &dm, Prompter &prompter, const Exporter &exporter = {}, QWidget *parent = nullptr);

    // Where the automatic copies are, whose records are witnesses of the log.
    void setBackupFolder(const QString &folder) { m_backupFolder = folder; }
    bool query();
    // Checks the chain and shows the verdict in the integrity line.
    QString check();
    void pageShown() override;

    // A window of its own holding the page, opened from the help page; only the
    // super user gets it (others are told so).
    static void open(
        TDemoDM &dm, Prompter &prompter, QWidget *parent, const QString &backupFolder = {}, const Exporter &exporter = {});

private:
    TDemoDM &m_dm;
    DateField *m_from;
    DateField *m_to;
    QLineEdit *m_operator;
    QComboBox *m_action;
    QLineEdit *m_billNumber;
    QLabel *m_integrity;
    QLabel *m_head;
    QString m_backupFolder;
};
