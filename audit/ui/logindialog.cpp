/*
 * Runs the operator login. login() opens the database, fills the editable number list from zgxxb
 * and shows the dialog; Enter moves from the number to the password and from the password to 确定.
 * confirm() hands the typed number and password to OperatorLogin::attempt() and acts on the
 * outcome: it shows a wait in red, refuses with the password selected for retyping, or accepts. An
 * accepted super user still on the default password is made current first, so
 * changeDefaultPassword() can set their own password.
 */
#include "logindialog.h"

#include "errors.h"
#include "guarded.h"
#include "operatorlogin.h"
#include "passwordhash.h"
#include "prompter.h"
#include "seams.h"
#include "tdemodm.h"
#include "tglobal.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// CustomizeWindowHint with only WindowTitleHint keeps a title bar but drops the window's own
// buttons.
LoginDialog::LoginDialog(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_dm(dm)
    , m_global(global)
    , m_prompter(prompter)
    , m_number(new QComboBox(this))
    , m_password(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_quit(new QPushButton(QStringLiteral("退出"), this))
    , m_hint(new QLabel(QStringLiteral("提示：超级用户编号为 005，初始密码为 1234，首次登录时须修改密码。"), this))
    , m_wait(new QLabel(this))
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("用户登陆"));
    setModal(true);

    m_number->setObjectName(QStringLiteral("cbNumber"));
    m_number->setEditable(true);
    // Typed numbers are not added to the list, though any text may still be tried.
    m_number->setInsertPolicy(QComboBox::NoInsert);
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_quit->setObjectName(QStringLiteral("btnQuit"));
    // Enter is handled field by field, never by a default button.
    for (QPushButton *b : { m_ok, m_quit }) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *form = new QFormLayout;
    auto *numberLabel = new QLabel(QStringLiteral("员工/用户编号"), this);
    numberLabel->setBuddy(m_number);
    auto *passwordLabel = new QLabel(QStringLiteral("密码"), this);
    passwordLabel->setBuddy(m_password);
    form->addRow(numberLabel, m_number);
    form->addRow(passwordLabel, m_password);

    // The default password is named only while the super user still has it.
    m_hint->setObjectName(QStringLiteral("lblHint"));
    m_hint->setStyleSheet(QStringLiteral("color: blue;"));
    m_hint->setWordWrap(true);
    m_wait->setObjectName(QStringLiteral("lblWait"));
    m_wait->setStyleSheet(QStringLiteral("color: red;"));
    m_wait->setWordWrap(true);
    m_wait->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_quit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_hint);
    layout->addWidget(m_wait);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(m_number->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_password->setFocus(); });
    // Enter in the password field clicks 确定, so confirm() has a single path in.
    connect(m_password, &QLineEdit::returnPressed, m_ok, &QPushButton::click);
    connect(m_ok, &QPushButton::clicked, this, &LoginDialog::confirm);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);
}

bool LoginDialog::login()
{
    // When the open fails, the module's own state message is shown and the dialog never appears.
    if (!m_dm.reopen()) {
        m_prompter.warn(m_dm.stateMessage());
        return false;
    }
    // A damaged or read-only file is said once, before the login.
    if (const QString state = m_dm.stateMessage(); !state.isEmpty())
        m_prompter.warn(state);
    fillNumbers();
    bool onDefault = false;
    // If the guarded check does not complete, onDefault stays false and the hint is hidden.
    runGuarded(m_prompter, [&] { onDefault = OperatorLogin::superUserOnDefaultPassword(m_dm); });
    m_hint->setVisible(onDefault);
    // Reset on each call, so a dialog shown again starts without the last wait text or password.
    m_wait->hide();
    m_password->clear();
    m_number->setFocus();
    return ModalRunner::instance().run(*this) == QDialog::Accepted;
}

void LoginDialog::fillNumbers()
{
    m_number->clear();
    runGuarded(m_prompter, [this] {
        // Numbers are listed in iid order, as stored in py.
        SqlStatement st = m_dm.statement(QStringLiteral("select * from zgxxb order by iid"));
        QSqlQuery &q = st.exec();
        while (q.next())
            m_number->addItem(q.value(QStringLiteral("py")).toString());
    });
    // Puts the last logged-in number in the edit text, whether or not it is still listed.
    m_number->setEditText(m_global.strjczy);
}

void LoginDialog::confirm()
{
    const QString number = m_number->currentText();
    // Only empty text is refused here; any other text, spaces included, goes on to attempt().
    if (number.isEmpty()) {
        m_prompter.warn(QStringLiteral("用户编号不能为空"));
        m_number->setFocus();
        return;
    }
    OperatorLogin::Outcome outcome;
    // When runGuarded returns false, the dialog stays as it is with the fields untouched.
    if (!runGuarded(m_prompter, [&] { outcome = OperatorLogin::attempt(m_dm, number, m_password->text()); }))
        return;
    // No password was checked; the red text replaces any earlier one and the fields stay as typed.
    if (outcome.kind == OperatorLogin::Outcome::Waiting) {
        m_wait->setText(OperatorLogin::waitText(outcome.waitSeconds));
        m_wait->show();
        return;
    }
    m_wait->hide();
    if (outcome.kind == OperatorLogin::Outcome::Refused) {
        m_prompter.warn(QStringLiteral("用户编号或密码不对！"));
        // The password again, typed over the wrong one.
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
    if (outcome.mustChangePassword) {
        // Made current first because setOwnPassword() changes the logged-in operator's password;
        // if the change is left, the operator is cleared again and the whole login is rejected
        // rather than returning to the form.
        m_dm.setOperator(outcome.number, outcome.name);
        if (!changeDefaultPassword()) {
            m_dm.setOperator(QString(), QString());
            reject();
            return;
        }
    }
    // Reached for every accepted outcome, including 005 after a new password has been set.
    OperatorLogin::logIn(m_dm, outcome);
    m_global.strjczy = outcome.number;
    // Saved so that the next login() offers this number.
    m_global.save();
    accept();
}

bool LoginDialog::changeDefaultPassword()
{
    // Built on the stack and run modally; its widgets are its children and go with it when this
    // method returns.
    QDialog dialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setObjectName(QStringLiteral("DefaultPasswordDialog"));
    dialog.setWindowTitle(QStringLiteral("登录密码修改"));
    auto *said = new QLabel(QStringLiteral("超级用户005仍在使用初始密码，请先设置新密码（至少%1位）再进入系统。")
                                .arg(PasswordHash::kMinimumLength),
        &dialog);
    said->setWordWrap(true);
    auto *fresh = new QLineEdit(&dialog);
    fresh->setObjectName(QStringLiteral("edNewPassword"));
    fresh->setEchoMode(QLineEdit::Password);
    auto *again = new QLineEdit(&dialog);
    again->setObjectName(QStringLiteral("edConfirmPassword"));
    again->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    auto *freshLabel = new QLabel(QStringLiteral("新密码"), &dialog);
    freshLabel->setBuddy(fresh);
    auto *againLabel = new QLabel(QStringLiteral("确认密码"), &dialog);
    againLabel->setBuddy(again);
    form->addRow(freshLabel, fresh);
    form->addRow(againLabel, again);
    auto *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *quit = new QPushButton(QStringLiteral("退出"), &dialog);
    quit->setObjectName(QStringLiteral("btnQuit"));
    for (QPushButton *b : { ok, quit }) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(said);
    layout->addLayout(form);
    layout->addLayout(buttons);
    dialog.setMinimumWidth(360);
    connect(fresh, &QLineEdit::returnPressed, again, qOverload<>(&QWidget::setFocus));
    connect(again, &QLineEdit::returnPressed, ok, &QPushButton::click);
    connect(quit, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Captures locals by reference, which holds because the dialog and its button exist only until
    // this method returns.
    connect(ok, &QPushButton::clicked, &dialog, [&] {
        if (fresh->text().isEmpty() || again->text().isEmpty()) {
            m_prompter.warn(QStringLiteral("密码录入不全！"));
            return;
        }
        if (fresh->text() != again->text()) {
            m_prompter.warn(QStringLiteral("密码和确认密码不相同！"));
            return;
        }
        // The main window that follows says it was done.
        if (runGuarded(m_prompter, [&] { OperatorLogin::setOwnPassword(m_dm, again->text()); }))
            dialog.accept();
    });
    return ModalRunner::instance().run(dialog) == QDialog::Accepted;
}
