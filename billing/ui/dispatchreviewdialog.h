#pragma once

#include <QDialog>

class DateField;
class Prompter;
class QComboBox;
class QLineEdit;
class TDemoDM;
class TGlobal;

// "出库复核": the review of one saved outbound bill by the logged-in operator
// (who needs "质量管理"): the bill, the reviewer, the day, the conclusion and a
// note. "以后复核" leaves the bill in the list of bills waiting for review.
class DispatchReviewDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the dialog for `billNumber`; true when the review was recorded.
    static bool review(TDemoDM &dm, Prompter &prompter, const QString &billNumber, QWidget *parent = nullptr);
    // Right after an outbound bill was saved, with "GSP记录" on and the
    // operator holding "质量管理": the review, which may be postponed.
    static void askAfterSave(TDemoDM &dm, const TGlobal &global, Prompter &prompter, const QString &billNumber,
        bool outbound, QWidget *parent = nullptr);

    DispatchReviewDialog(TDemoDM &dm, Prompter &prompter, const QString &billNumber, QWidget *parent = nullptr);

    // "确定": records the review; the dialog closes when it was recorded.
    void confirm();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    QString m_billNumber;
    DateField *m_date;
    QComboBox *m_conclusion;
    QLineEdit *m_note;
};
