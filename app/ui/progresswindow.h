#pragma once

#include "progress.h"

#include <QElapsedTimer>
#include <QPointer>

class QProgressDialog;
class QWidget;

// The progress of a long action in a window: a QProgressDialog that shows
// itself once the action has run for half a second, while the action's steps
// let the event loop run (every few hundredths of a second) so the program's
// windows stay painted. Cancellable windows have a "取消" button; until the
// window shows, the user's clicks and keys wait.
class ProgressWindow : public Progress {
public:
    enum Cancel { NotCancellable, Cancellable };
    ProgressWindow(QWidget *parent, const QString &title, const QString &label, Cancel cancel = NotCancellable);
    ~ProgressWindow() override;

    void setLabel(const QString &text) override;
    void setRange(qint64 maximum) override;
    void setValue(qint64 value) override;
    void pulse() override;
    bool wasCancelled() const override;
    void finish() override;

    // How long an action runs before its window shows (500 ms; tests shorten it).
    static int delay();
    static void setDelay(int milliseconds);

private:
    void keepPainted(bool force);

    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_started;
    QElapsedTimer m_lastPass;
    qint64 m_maximum = 0;
    qint64 m_value = 0;
    bool m_finished = false;
    bool m_cancellable = false;
};
