#pragma once

#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class QSqlDatabase;
class TestDatabase;

// Sessions of the database waiting for a lock, as `watch` sees them (a
// connection outside the transactions it watches); -1 when it cannot tell.
int sessionsWaitingForALock(const QSqlDatabase &watch);
// Until at least `sessions` wait for a lock (true), or a few seconds went by
// in vain (false).
bool untilSessionsWait(const QSqlDatabase &watch, int sessions = 1);

// Another workstation keeping this one waiting: in a thread and a session of
// its own, it runs `statements` in a transaction, holds what they locked
// until it sees a session of the database waiting for a lock, then commits.
//
//     LockHolder other(t, { "update x_dwzz set … where …" });
//     QVERIFY(other.holding());
//     … this session's action, which waits for the rows …
//     QVERIFY(other.sawWaitingThenCommitted());
class LockHolder {
public:
    // `onWaiting`, when given, runs on a connection of its own once a session
    // waits, before the holder commits.
    LockHolder(TestDatabase &t, const QStringList &statements, const QString &onWaiting = QString());
    ~LockHolder();
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // Once its statements ran: true when they did and it holds their locks.
    bool holding();
    // Waits for it to end: true when it saw a session wait, then committed.
    bool sawWaitingThenCommitted();

private:
    QThread *m_thread = nullptr;
    QSemaphore m_started;
    std::atomic<bool> m_holding { false };
    std::atomic<bool> m_sawWaiting { false };
    std::atomic<bool> m_committed { false };
    bool m_joined = false;
};
