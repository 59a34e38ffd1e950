#include "pagekeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>

namespace {

const char *kButtonProperty = "pageKeyButton";

// The list or drop-down with the focus, which uses PgUp/PgDn itself.
QWidget *listWithFocus()
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(w) || qobject_cast<QComboBox *>(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

namespace PageKeys {

void bind(QAbstractButton *button, const QKeySequence &keys, QWidget *scope)
{
    auto *shortcut = new QShortcut(keys, scope);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    shortcut->setProperty(kButtonProperty, QVariant::fromValue(static_cast<QObject *>(button)));
    QPointer<QAbstractButton> target(button);
    const bool paging = keys == QKeySequence(Qt::Key_PageUp) || keys == QKeySequence(Qt::Key_PageDown);
    QObject::connect(shortcut, &QShortcut::activated, scope, [shortcut, target, keys, paging] {
        if (paging) {
            if (QWidget *list = listWithFocus()) {
                // The key again, to the list this time: the shortcut stands aside meanwhile.
                QKeyEvent press(QEvent::KeyPress, keys[0].key(), Qt::NoModifier);
                shortcut->setEnabled(false);
                QCoreApplication::sendEvent(list, &press);
                shortcut->setEnabled(true);
                return;
            }
        }
        if (target && target->isVisible() && target->isEnabled())
            target->click();
    });
    const QString tip = button->toolTip().isEmpty() ? button->text() : button->toolTip();
    button->setToolTip(QStringLiteral("%1（%2）").arg(tip, keys.toString(QKeySequence::NativeText)));
}

QKeySequence forCaption(const QString &caption)
{
    if (caption == QStringLiteral("查询") || caption == QStringLiteral("统计"))
        return QKeySequence(Qt::Key_F5);
    if (caption.startsWith(QStringLiteral("导出")))
        return QKeySequence(Qt::CTRL | Qt::Key_E);
    if (caption == QStringLiteral("保存"))
        return QKeySequence(Qt::CTRL | Qt::Key_S);
    return {};
}

QAbstractButton *buttonFor(QWidget *scope, const QKeySequence &keys)
{
    for (QShortcut *s : scope->findChildren<QShortcut *>(Qt::FindDirectChildrenOnly)) {
        if (s->key() == keys)
            return qobject_cast<QAbstractButton *>(s->property(kButtonProperty).value<QObject *>());
    }
    return nullptr;
}

} // namespace PageKeys
