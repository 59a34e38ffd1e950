#include "enterchain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool takesInput(const QWidget *w)
{
    if (!w || !w->isEnabled() || !w->isVisibleTo(w->window()) || w->focusPolicy() == Qt::NoFocus)
        return false;
    // A button beside a field (its chooser) is reached by Tab, skipped by Enter;
    // a check box or a radio is a field.
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->isCheckable();
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return !edit->isReadOnly();
    return true;
}

} // namespace

EnterChain::EnterChain(const QList<QWidget *> &fields, QAbstractButton *mainButton)
    : QObject(mainButton ? static_cast<QObject *>(mainButton) : fields.first())
    , m_main(mainButton)
{
    for (QWidget *w : fields)
        m_fields.append(w);
}

EnterChain *EnterChain::install(const QList<QWidget *> &fields, QAbstractButton *mainButton)
{
    auto *chain = new EnterChain(fields, mainButton);
    QWidget *previous = nullptr;
    for (QWidget *w : fields) {
        w->installEventFilter(chain);
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    if (!mainButton)
        return chain;
    if (previous)
        QWidget::setTabOrder(previous, mainButton);
    // No button of a dialog presses itself on Enter: the chain decides.
    if (auto *dialog = qobject_cast<QDialog *>(mainButton->window())) {
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            b->setAutoDefault(false);
            b->setDefault(false);
        }
    }
    return chain;
}

void EnterChain::readOnlyOutOfTab(const QList<QWidget *> &fields)
{
    for (QWidget *w : fields)
        w->setFocusPolicy(Qt::ClickFocus);
}

QWidget *EnterChain::nextAfter(QWidget *field) const
{
    const qsizetype at = m_fields.indexOf(field);
    for (qsizetype i = at + 1; at >= 0 && i < m_fields.size(); ++i) {
        if (takesInput(m_fields[i]))
            return m_fields[i];
    }
    return nullptr;
}

bool EnterChain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    // An open completer or drop-down list takes its Enter first.
    if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
        return false;
    // A lookup field runs its lookup on Enter, and the lookup moves the focus.
    if (watched->property("lookupOnEnter").toBool())
        return false;
    auto *field = static_cast<QWidget *>(watched);
    if (QWidget *next = nextAfter(field)) {
        next->setFocus(Qt::TabFocusReason);
        if (auto *edit = qobject_cast<QLineEdit *>(next))
            edit->selectAll();
    } else if (m_main && m_main->isEnabled()) {
        m_main->click();
    }
    return true;
}

void addOkCancel(QDialog *dialog, QBoxLayout *layout, const QList<QWidget *> &fields)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    EnterChain::install(fields, ok);
}
