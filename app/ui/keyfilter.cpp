#include "keyfilter.h"

#include <QKeyEvent>

KeyFilter::KeyFilter(QObject *parent, const QString &allowed)
    : QObject(parent)
    , m_allowed(allowed)
{
}

void KeyFilter::install(QObject *target, const QString &allowed)
{
    target->installEventFilter(new KeyFilter(target, allowed));
}

void KeyFilter::installNumeric(QObject *target)
{
    install(target, QStringLiteral("0123456789-."));
}

bool KeyFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return
        || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Escape)
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    for (QChar c : text) {
        if (!m_allowed.contains(c))
            return true;
    }
    return false;
}
