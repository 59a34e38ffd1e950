#include "lockholder.h"

#include "testdatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
// How often, and how many times, the sessions are looked at.
constexpr int kLookEveryMs = 20;
constexpr int kLooks = 500;
} // namespace

int sessionsWaitingForALock(const QSqlDatabase &watch)
{
    QSqlQuery q(watch);
    if (!q.exec(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() and "
                               "wait_event_type = 'Lock'"))
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool untilSessionsWait(const QSqlDatabase &watch, int sessions)
{
    for (int i = 0; i < kLooks; ++i) {
        if (sessionsWaitingForALock(watch) >= sessions)
            return true;
        QThread::msleep(kLookEveryMs);
    }
    return false;
}

LockHolder::LockHolder(TestDatabase &t, const QStringList &statements, const QString &onWaiting)
{
    static std::atomic<int> count { 0 };
    const QString name = QStringLiteral("lock-holder-") + QString::number(++count);
    m_thread = QThread::create([this, &t, name, statements, onWaiting] {
        {
            // Made in the thread that uses them.
            QSqlDatabase db = QSqlDatabase::addDatabase(TestDatabase::driverElsewhere(), name);
            t.pointElsewhere(db);
            QSqlDatabase watch = QSqlDatabase::addDatabase(TestDatabase::driverElsewhere(), name + QStringLiteral("-watch"));
            t.pointElsewhere(watch);
            bool ok = db.open() && watch.open() && db.transaction();
            for (const QString &sql : statements)
                ok = ok && QSqlQuery(db).exec(sql);
            m_holding = ok;
            m_started.release();
            if (ok)
                m_sawWaiting = untilSessionsWait(watch);
            if (m_sawWaiting && !onWaiting.isEmpty())
                m_sawWaiting = QSqlQuery(watch).exec(onWaiting);
            m_committed = ok && db.commit();
            db.close();
            watch.close();
        }
        QSqlDatabase::removeDatabase(name);
        QSqlDatabase::removeDatabase(name + QStringLiteral("-watch"));
    });
    m_thread->start();
}

LockHolder::~LockHolder()
{
    sawWaitingThenCommitted();
    delete m_thread;
}

bool LockHolder::holding()
{
    m_started.acquire();
    m_started.release();
    return m_holding;
}

bool LockHolder::sawWaitingThenCommitted()
{
    if (!m_joined) {
        m_thread->wait();
        m_joined = true;
    }
    return m_sawWaiting && m_committed;
}
