#include "wheelrowfilter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

WheelRowFilter::WheelRowFilter(QAbstractItemView *view)
    : QObject(view)
    , m_view(view)
{
}

void WheelRowFilter::install(QAbstractItemView *view)
{
    auto *filter = new WheelRowFilter(view);
    view->installEventFilter(filter);
    view->viewport()->installEventFilter(filter);
}

bool WheelRowFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !m_view->hasFocus())
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    // High-resolution wheels send fractions of a step; act on whole steps.
    m_pending += wheel->angleDelta().y();
    while (m_pending >= 120 || m_pending <= -120) {
        const bool up = m_pending > 0;
        m_pending += up ? -120 : 120;
        QKeyEvent press(QEvent::KeyPress, up ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(m_view, &press);
    }
    return true;
}
