#include "transaction.h"

#include "errors.h"
#include "namedquery.h"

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
    if (m_depth > 0)
        savepoint(QStringLiteral("SAVEPOINT quvo%1"));
    else if (!m_db.transaction())
        throw DatabaseError(databaseMessage(m_db.lastError()), m_db.lastError().nativeErrorCode());
    depths()[m_db.connectionName()] = m_depth + 1;
}

Transaction::~Transaction()
{
    depths()[m_db.connectionName()] = m_depth;
    if (m_done)
        return;
    if (m_depth == 0) {
        m_db.rollback();
        runAfterwards(m_db.connectionName());
        return;
    }
    try {
        savepoint(QStringLiteral("ROLLBACK TO quvo%1"));
        savepoint(QStringLiteral("RELEASE quvo%1"));
    } catch (const DatabaseError &) {
        // The outer transaction rolls back what is left.
    }
}

void Transaction::savepoint(const QString &statement)
{
    QSqlQuery q(m_db);
    if (!q.exec(statement.arg(m_depth)))
        throw DatabaseError(databaseMessage(q.lastError()), q.lastError().nativeErrorCode());
}

void Transaction::commit()
{
    m_done = true;
    if (m_depth > 0) {
        try {
            savepoint(QStringLiteral("RELEASE quvo%1"));
        } catch (const DatabaseError &) {
            m_done = false;
            throw;
        }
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
