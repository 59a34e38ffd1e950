#include "transaction.h"

#include "errors.h"
#include "namedquery.h"

#include <QSqlError>

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    if (!m_db.transaction())
        throw DatabaseError(databaseMessage(m_db.lastError()));
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_done = true;
    if (!m_db.commit()) {
        const QString message = databaseMessage(m_db.lastError());
        m_db.rollback();
        throw DatabaseError(message);
    }
}
