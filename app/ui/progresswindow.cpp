#include "progresswindow.h"

#include <QApplication>
#include <QProgressDialog>
#include <climits>

namespace {
int g_delay = 500;
// Steps closer together than this do not each run the event loop.
constexpr int kPassInterval = 25;
// QProgressDialog counts in int: larger ranges (bytes) are shown in steps of this.
constexpr int kBarSteps = 1000;
} // namespace

ProgressWindow::ProgressWindow(QWidget *parent, const QString &title, const QString &label, Cancel cancel)
{
    m_dialog = new QProgressDialog(parent);
    m_dialog->setObjectName(QStringLiteral("ProgressWindow"));
    m_dialog->setWindowTitle(title);
    m_dialog->setLabelText(label);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumWidth(360);
    m_dialog->setRange(0, kBarSteps);
    // The dialog's own timer would show it on its own estimate: this class decides.
    m_dialog->setMinimumDuration(INT_MAX);
    m_cancellable = cancel == Cancellable;
    if (m_cancellable)
        m_dialog->setCancelButtonText(QStringLiteral("取消"));
    else
        m_dialog->setCancelButton(nullptr);
    m_dialog->reset();
    m_dialog->hide();
    m_lastPass.start();
}

ProgressWindow::~ProgressWindow()
{
    delete m_dialog.data();
}

int ProgressWindow::delay()
{
    return g_delay;
}

void ProgressWindow::setDelay(int milliseconds)
{
    g_delay = milliseconds;
}

void ProgressWindow::setLabel(const QString &text)
{
    if (m_dialog)
        m_dialog->setLabelText(text);
    keepPainted(false);
}

void ProgressWindow::setRange(qint64 maximum)
{
    // The half-second counts from the work's start, not from a question asked before it.
    if (!m_started.isValid())
        m_started.start();
    m_maximum = maximum;
    m_value = 0;
    if (m_dialog)
        m_dialog->setValue(0);
    keepPainted(false);
}

void ProgressWindow::setValue(qint64 value)
{
    m_value = value;
    // At the end the bar is full at once, however often the loop ran.
    keepPainted(m_maximum > 0 && value >= m_maximum);
}

void ProgressWindow::pulse()
{
    keepPainted(false);
}

bool ProgressWindow::wasCancelled() const
{
    // Closing the window of an action that cannot stop only hides it.
    return m_cancellable && m_dialog && m_dialog->wasCanceled();
}

void ProgressWindow::finish()
{
    if (m_dialog)
        m_dialog->hide();
    m_finished = true;
}

void ProgressWindow::keepPainted(bool force)
{
    if (!m_dialog || (!force && m_lastPass.elapsed() < kPassInterval))
        return;
    m_lastPass.restart();
    if (m_finished) {
        // What is left after the closing message: the window is gone, the program stays painted.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    const double share
        = m_maximum <= 0 ? 0.0 : static_cast<double>(qBound<qint64>(0, m_value, m_maximum)) / static_cast<double>(m_maximum);
    const int bar = static_cast<int>(share * kBarSteps);
    if (!m_dialog->isVisible() && !wasCancelled() && m_started.isValid() && m_started.elapsed() >= g_delay)
        m_dialog->show();
    if (m_dialog->isVisible()) {
        if (m_dialog->value() != bar)
            m_dialog->setValue(bar);
        // The window is modal: only its "取消" takes clicks.
        QCoreApplication::processEvents();
    } else {
        m_dialog->setValue(bar);
        // Painting and timers only: a click meant for the window behind waits until the action is over.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
