#include "keyfilter.h"

#include <QKeyEvent>
#include <QLineEdit>

KeyFilter::KeyFilter(QObject *parent, const QString &allowed)
    : QObject(parent)
    , m_allowed(allowed)
{
}

void KeyFilter::install(QObject *target, const QString &allowed)
{
    target->installEventFilter(new KeyFilter(target, allowed));
    if (auto *edit = qobject_cast<QLineEdit *>(target))
        edit->setValidator(new CharacterRule(allowed, edit));
}

void KeyFilter::installKeysOnly(QObject *target, const QString &allowed)
{
    target->installEventFilter(new KeyFilter(target, allowed));
}

void KeyFilter::installNumeric(QObject *target)
{
    install(target, QStringLiteral("0123456789-."));
}

QString KeyFilter::narrowed(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(static_cast<char16_t>(u - 0xFEE0));
        else if (u == 0x3002) // 。
            c = QLatin1Char('.');
        else if (u == 0x3000) // ideographic space
            c = QLatin1Char(' ');
    }
    return out;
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
    for (QChar c : narrowed(text)) {
        if (!m_allowed.contains(c))
            return true;
    }
    return false;
}

CharacterRule::CharacterRule(const QString &allowed, QObject *parent)
    : QValidator(parent)
    , m_allowed(allowed)
{
}

QValidator::State CharacterRule::validate(QString &input, int &) const
{
    input = KeyFilter::narrowed(input);
    for (QChar c : input) {
        if (!m_allowed.contains(c))
            return Invalid;
    }
    return Acceptable;
}
