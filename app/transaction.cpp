#include "transaction.h"

#include "errors.h"
#include "namedquery.h"
#include "sqldialect.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Open transactions per connection name. A connection is used only in the
// thread that made it: each thread keeps its own (and no two threads share
// a table while one of them changes it).
QHash<QString, int> &depths()
{
    thread_local QHash<QString, int> open;
    return open;
}

// What to run once the outermost transaction of a connection has ended.
QHash<QString, QList<std::function<void()>>> &afterwardsWork()
{
    thread_local QHash<QString, QList<std::function<void()>>> work;
    return work;
}

// The commit's answer never came (the connection broke on the way): the
// server may have committed or not.
bool answerLost(const QString &code)
{
    return code.isEmpty() || code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P"));
}

[[noreturn]] void commitFailed(const QSqlDatabase &db, const QString &message, const QString &code)
{
    if (SqlDialect::engineOf(db) == SqlDialect::Engine::PostgreSQL && answerLost(code))
        throw DatabaseError(QStringLiteral("不能确定是否已保存，请查看单据明细。（%1）").arg(message), code);
    throw DatabaseError(message, code);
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
    // A savepoint that outlives its transaction ends with nothing to do: the
    // outer one's end took its work, and no transaction is open any more.
    const int open = depths().value(m_db.connectionName());
    depths()[m_db.connectionName()] = std::min(open, m_depth);
    if (m_done || (m_depth > 0 && open <= m_depth))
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
    if (m_depth > 0 && m_savepoint) {
        // On the server: a savepoint that has not gone and holds nothing is
        // taken back unsent; one whose work has all gone, and succeeded,
        // lets its RELEASE wait for the next statement; else what it holds
        // goes now with its RELEASE, so a write of it that fails fails here,
        // where the caller may catch it and go on with the outer work, as
        // on a file.
        if (WaitingStatements::takeBackIfLast(m_db, *m_savepoint))
            return;
        if (!WaitingStatements::any(m_db)) {
            WaitingStatements::add(m_db, QStringLiteral("RELEASE quvo%1").arg(m_depth));
            return;
        }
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
        } catch (const DatabaseError &e) {
            m_db.rollback();
            runAfterwards(m_db.connectionName());
            commitFailed(m_db, e.message(), e.code());
        }
        runAfterwards(m_db.connectionName());
        return;
    }
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        m_db.rollback();
        runAfterwards(m_db.connectionName());
        commitFailed(m_db, databaseMessage(error), error.nativeErrorCode());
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
