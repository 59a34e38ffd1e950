#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Prompter;
class TDemoDM;
class TGlobal;

// "用户登陆": fixes the current operator for the whole run.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent = nullptr);

    // Opens the connection, fills the number list and shows the dialog modally.
    // False when the database cannot be opened ("data error" has been shown),
    // or when the user left with "退出" or closed the dialog.
    bool login();

    // The check behind "确定"; public so the flow can be driven directly.
    void confirm();

private:
    void fillNumbers();
    // "005" on the default password sets a password of its own before going on.
    bool changeDefaultPassword();

    TDemoDM &m_dm;
    TGlobal &m_global;
    Prompter &m_prompter;
    QComboBox *m_number;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_quit;
    QLabel *m_hint;
    QLabel *m_wait;
};
