#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// The size a window opens at: what it asks for, but never larger than the
// screen it opens on less its task bars (the available geometry), its title
// bar and frame included. On a 1366×768 screen with a task bar the print
// preview and the template designer open whole, not cut off at the bottom.
namespace WindowFit {

// Room a window manager adds around the client area (title bar and borders),
// kept free when a window is sized before it is shown.
inline constexpr QSize kFrame { 16, 40 };

// The window with its frame for a client area of `wanted`: no larger than
// `available`, centred on it.
QRect within(const QSize &wanted, const QRect &available);

// Sizes and places the top-level `window` within the available geometry of
// the screen it opens on (its parent's, else the primary screen).
void resize(QWidget *window, const QSize &wanted);

} // namespace WindowFit
