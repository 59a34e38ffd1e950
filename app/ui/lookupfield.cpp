#include "lookupfield.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

LookupField::LookupField(const QString &objectName, QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_button(new QToolButton(this))
{
    m_edit->setObjectName(objectName);
    m_button->setObjectName(objectName + QStringLiteral("Button"));
    m_button->setText(QStringLiteral(">>>"));
    m_button->setFocusPolicy(Qt::ClickFocus);
    m_button->setVisible(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    // The button's room stays reserved so the field does not jump when it shows.
    QSizePolicy keep = m_button->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_button->setSizePolicy(keep);
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    m_button->installEventFilter(this);
    connect(m_button, &QToolButton::clicked, this, &LookupField::buttonClicked);
}

QString LookupField::text() const
{
    return m_edit->text();
}

void LookupField::setText(const QString &text)
{
    m_edit->setText(text);
}

void LookupField::setLookupOnEnter(bool on)
{
    m_lookupOnEnter = on;
    m_edit->setProperty("lookupOnEnter", on); // EnterChain leaves such a field's Enter to it
}

void LookupField::hideButton()
{
    m_button->setVisible(false);
}

bool LookupField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == m_edit && m_lookupOnEnter) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit buttonClicked();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && watched == m_edit) {
        m_button->setVisible(true);
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A dialog or popup taking the focus for a while is not leaving the field.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        QWidget *next = QApplication::focusWidget();
        if (next != m_button && next != m_edit)
            m_button->setVisible(false);
    }
    return false;
}
