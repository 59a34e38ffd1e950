#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TGlobal;

// "公司资料": the company name, telephone and address printed on every bill,
// asked once when new books are made. "以后再填" leaves them as they are
// (they are changed later on the master-data page).
class CompanyDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompanyDialog(QWidget *parent = nullptr);

    // Asks and writes what was typed into the settings; true when saved.
    static bool ask(TGlobal &global, QWidget *parent = nullptr);

    QLineEdit *name;
    QLineEdit *phone;
    QLineEdit *address;
    QPushButton *save;
    QPushButton *skip;
};
