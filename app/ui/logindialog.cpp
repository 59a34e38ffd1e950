#include "logindialog.h"

#include "operationlog.h"

#include "errors.h"
#include "guarded.h"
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

LoginDialog::LoginDialog(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_dm(dm)
    , m_global(global)
    , m_prompter(prompter)
    , m_number(new QComboBox(this))
    , m_password(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_quit(new QPushButton(QStringLiteral("退出"), this))
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("用户登陆"));
    setModal(true);

    m_number->setObjectName(QStringLiteral("cbNumber"));
    m_number->setEditable(true);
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
    form->addRow(QStringLiteral("员工/用户编号"), m_number);
    form->addRow(QStringLiteral("密码"), m_password);

    auto *hint = new QLabel(QStringLiteral("提示：超级用户编号为 005，初始密码为 1234，登录后请及时修改密码。"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setStyleSheet(QStringLiteral("color: blue;"));
    hint->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_quit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(m_number->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, m_ok, &QPushButton::click);
    connect(m_ok, &QPushButton::clicked, this, &LoginDialog::confirm);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);
}

bool LoginDialog::login()
{
    if (!m_dm.reopen()) {
        m_prompter.warn(m_dm.stateMessage());
        return false;
    }
    // A damaged or read-only file is said once, before the login.
    if (const QString state = m_dm.stateMessage(); !state.isEmpty())
        m_prompter.warn(state);
    fillNumbers();
    m_password->clear();
    m_number->setFocus();
    return ModalRunner::instance().run(*this) == QDialog::Accepted;
}

void LoginDialog::fillNumbers()
{
    m_number->clear();
    runGuarded(m_prompter, [this] {
        SqlStatement st = m_dm.statement(QStringLiteral("select * from zgxxb order by iid"));
        QSqlQuery &q = st.exec();
        while (q.next())
            m_number->addItem(q.value(QStringLiteral("py")).toString());
    });
    m_number->setEditText(m_global.strjczy);
}

bool LoginDialog::matches(const QString &number, const QString &password, QString *name)
{
    // The stored password is a salted hash: read the operator by number and verify in code.
    SqlStatement st = m_dm.statement(QStringLiteral("select * from zgxxb where py= :py"));
    st.bind(QStringLiteral("py"), number);
    QSqlQuery &q = st.exec();
    while (q.next()) {
        if (PasswordHash::verify(password, q.value(QStringLiteral("mm")).toString())) {
            *name = q.value(QStringLiteral("zgxm")).toString();
            return true;
        }
    }
    return false;
}

void LoginDialog::confirm()
{
    const QString number = m_number->currentText();
    if (number.isEmpty()) {
        m_prompter.warn(QStringLiteral("用户编号不能为空"));
        m_number->setFocus();
        return;
    }
    QString name;
    bool matched = false;
    if (!runGuarded(m_prompter, [&] { matched = matches(number, m_password->text(), &name); }))
        return;
    if (!matched) {
        OperationLog::noteFor(m_dm, number, QString(), OperationLog::kLoginFailed, QString(), QString());
        m_prompter.warn(QStringLiteral("用户编号或密码不对！"));
        return;
    }
    m_dm.setOperator(number, name);
    OperationLog::noteLogin(m_dm);
    m_global.strjczy = number;
    m_global.save();
    accept();
}
