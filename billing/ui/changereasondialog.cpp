/*
 * Asks for the required reason behind a change to a saved bill and hands it back trimmed. Both
 * constructors feed build(), which lays out a caption, a multi-line editor and two buttons. "确定"
 * goes through confirm(), which keeps the dialog open with a warning while the trimmed text is
 * empty, and "取消" rejects. The static ask() and askWhy() build a dialog on the stack, run it
 * through ModalRunner, and return the reason only when the dialog was accepted.
 */
#include "changereasondialog.h"

#include "prompter.h"
#include "seams.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ChangeReasonDialog::ChangeReasonDialog(const QString &billNumber, bool deleting, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_prompter(prompter)
    , m_deleting(deleting)
{
    // m_deleting chooses both this title and caption and the warning wording in confirm(). The
    // bill number fills the %1 of the caption.
    build(deleting ? QStringLiteral("删除原因") : QStringLiteral("修改原因"),
        (deleting ? QStringLiteral("删除单据%1的原因（必填，记入操作日志）：") : QStringLiteral("修改单据%1的原因（必填，记入操作日志）："))
            .arg(billNumber));
}

ChangeReasonDialog::ChangeReasonDialog(const QString &title, const QString &caption, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_prompter(prompter)
    , m_deleting(false)
{
    // m_deleting is false here, so an empty reason gets the "修改原因" warning.
    build(title, caption);
}

void ChangeReasonDialog::build(const QString &title, const QString &text)
{
    setObjectName(QStringLiteral("ChangeReasonDialog"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(text, this);
    caption->setWordWrap(true);
    m_reason = new QPlainTextEdit(this);
    m_reason->setObjectName(QStringLiteral("edReason"));
    // Tab moves focus on instead of putting a tab character into the reason.
    m_reason->setTabChangesFocus(true);
    caption->setBuddy(m_reason);
    layout->addWidget(caption);
    layout->addWidget(m_reason, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &ChangeReasonDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 200);
}

QString ChangeReasonDialog::reason() const
{
    // Trimmed, so a reason of only spaces or line breaks counts as empty in confirm(), and the
    // caller never gets surrounding whitespace.
    return m_reason->toPlainText().trimmed();
}

void ChangeReasonDialog::confirm()
{
    if (reason().isEmpty()) {
        m_prompter.warn(m_deleting ? QStringLiteral("请填写删除原因！") : QStringLiteral("请填写修改原因！"));
        // Focus goes back to the editor so the user can type at once; the dialog stays open.
        m_reason->setFocus();
        return;
    }
    accept();
}

std::optional<QString> ChangeReasonDialog::ask(const QString &billNumber, bool deleting, Prompter &prompter, QWidget *parent)
{
    ChangeReasonDialog dialog(billNumber, deleting, prompter, parent);
    // Cancelling or closing the window gives no reason at all, which callers can tell apart from a
    // typed one.
    if (ModalRunner::instance().run(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.reason();
}

std::optional<QString> ChangeReasonDialog::askWhy(const QString &title, const QString &caption, Prompter &prompter, QWidget *parent)
{
    ChangeReasonDialog dialog(title, caption, prompter, parent);
    if (ModalRunner::instance().run(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.reason();
}
