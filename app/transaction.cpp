#include "transaction.h"

#include "errors.h"
#include "namedquery.h"
#include "sqldialect.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Open transactions per connection name.
QHash<QString, int> &depths()
{
    static QHash<QString, int> open;
    return open;
}

// What to run once the outermost transaction of a connection has ended.
QHash<QString, QList<std::function<void()>>> &afterwardsWork()
{
    static QHash<QString, QList<std::function<void()>>> work;
    return work;
}

} // namespace

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
    , m_depth(depths().value(m_db.connectionName()))
{
    if (m_depth > 0 && onServer())
        m_savepoint = WaitingStatements::add(m_db, QStringLiteral("SAVEPOINT quvo%1").arg(m_depth)); // goes with the next statement
    else if (m_depth > 0)
        savepoint(QStringLiteral("SAVEPOINT quvo%1"));
    else if (WaitingStatements::drop(m_db); !m_db.transaction())
        throw DatabaseError(databaseMessage(m_db.lastError()), m_db.lastError().nativeErrorCode());
    depths()[m_db.connectionName()] = m_depth + 1;
}

Transaction::~Transaction()
{
    depths()[m_db.connectionName()] = m_depth;
    if (m_done)
        return;
    if (m_depth == 0) {
        WaitingStatements::drop(m_db);
        m_db.rollback();
        runAfterwards(m_db.connectionName());
        return;
    }
    // Not sent yet: the savepoint and all written inside it are taken back unsent.
    if (m_savepoint && WaitingStatements::takeBackFrom(m_db, *m_savepoint))
        return;
    try {
        // What waits was written inside the savepoint: it goes with it.
        WaitingStatements::drop(m_db);
        savepoint(QStringLiteral("ROLLBACK TO quvo%1"));
        savepoint(QStringLiteral("RELEASE quvo%1"));
    } catch (const DatabaseError &) {
        // The outer transaction rolls back what is left.
    }
}

void Transaction::savepoint(const QString &statement)
{
    // After the statements waiting to be sent, in the same message.
    WaitingStatements::send(m_db, statement.arg(m_depth));
}

void Transaction::commit()
{
    m_done = true;
    if (m_depth > 0 && onServer()) {
        WaitingStatements::add(m_db, QStringLiteral("RELEASE quvo%1").arg(m_depth));
        return;
    }
    if (m_depth > 0) {
        try {
            savepoint(QStringLiteral("RELEASE quvo%1"));
        } catch (const DatabaseError &) {
            m_done = false;
            throw;
        }
        return;
    }
    if (WaitingStatements::any(m_db)) {
        // What waits, then the commit, in one message: the first statement
        // that fails stops the rest, the commit with them. (A transaction
        // already failed fails at the first waiting statement, so the commit
        // never ends one quietly as a rollback.)
        try {
            WaitingStatements::send(m_db, QStringLiteral("COMMIT"));
        } catch (const DatabaseError &) {
            m_db.rollback();
            runAfterwards(m_db.connectionName());
            throw;
        }
        runAfterwards(m_db.connectionName());
        return;
    }
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        m_db.rollback();
        runAfterwards(m_db.connectionName());
        throw DatabaseError(databaseMessage(error), error.nativeErrorCode());
    }
    runAfterwards(m_db.connectionName());
}

void Transaction::runAfterwards(const QString &connection)
{
    const QList<std::function<void()>> work = afterwardsWork().take(connection);
    for (const std::function<void()> &then : work) {
        try {
            then();
        } catch (...) {
            // Nothing may escape a destructor.
        }
    }
}

bool Transaction::onServer() const
{
    return SqlDialect::engineOf(m_db) == SqlDialect::Engine::PostgreSQL;
}

bool Transaction::isOpen(const QSqlDatabase &db)
{
    return depths().value(db.connectionName()) > 0;
}

void Transaction::afterwards(const QSqlDatabase &db, std::function<void()> then)
{
    if (!isOpen(db)) {
        then();
        return;
    }
    afterwardsWork()[db.connectionName()].append(std::move(then));
}
