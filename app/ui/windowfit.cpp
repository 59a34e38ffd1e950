#include "windowfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowFit {

QRect within(const QSize &wanted, const QRect &available)
{
    QRect outer(QPoint(), (wanted + kFrame).boundedTo(available.size()));
    outer.moveCenter(available.center());
    return outer;
}

void resize(QWidget *window, const QSize &wanted)
{
    QScreen *screen = window->parentWidget() ? window->parentWidget()->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect outer = within(wanted, screen->availableGeometry());
    const QSize client = (outer.size() - kFrame).expandedTo(QSize(1, 1));
    // Parts that would ask for more than the room get no more than it either.
    const QSize least = window->minimumSizeHint();
    if (least.width() > client.width() || least.height() > client.height())
        window->setMinimumSize(least.boundedTo(client));
    window->resize(client);
    window->move(outer.topLeft());
}

} // namespace WindowFit
