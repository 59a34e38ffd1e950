#pragma once

#include "bookings.h"

#include <QDialog>
#include <QSqlRecord>

class DateField;
class Prompter;
class QLabel;
class QLineEdit;
class TDemoDM;

// "应收管理" / "应付管理": books one receipt or payment against the bill of a
// summary row. Made for one booking and gone after it.
class BookingDialog : public QDialog {
    Q_OBJECT
public:
    // Opens the dialog for `bill` (a x_djhzb row); true when a booking was saved.
    static bool book(TDemoDM &dm, Prompter &prompter, Bookings::Direction direction, const QSqlRecord &bill,
        QWidget *parent = nullptr);

    BookingDialog(TDemoDM &dm, Prompter &prompter, Bookings::Direction direction, const QSqlRecord &bill,
        QWidget *parent = nullptr);

    // "选择" beside the summary text.
    void chooseSummary();
    // "保存": true when the booking was written (the dialog then closes).
    bool save();

private:
    QLineEdit *addField(const QString &label, const char *objectName, int row, int column, bool editable);

    TDemoDM &m_dm;
    Prompter &m_prompter;
    Bookings::Direction m_direction;
    QLineEdit *m_bill;
    QLineEdit *m_party;
    QLineEdit *m_total;
    QLineEdit *m_owed;
    QLineEdit *m_paid;
    QLineEdit *m_phone;
    QLineEdit *m_autoNumber;
    QLineEdit *m_manualNumber;
    QLineEdit *m_amount;
    QLineEdit *m_summary;
    DateField *m_date;
};
