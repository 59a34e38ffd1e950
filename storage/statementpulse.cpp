#include "statementpulse.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace {
// About a millisecond of work between two calls.
constexpr int kStepsBetweenPulses = 20000;
} // namespace

StatementPulse::StatementPulse(const QSqlDatabase &db, std::function<bool()> pulse)
    : StatementPulse(static_cast<sqlite3 *>(nullptr), std::move(pulse))
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (m_connection)
        sqlite3_progress_handler(m_connection, kStepsBetweenPulses, &StatementPulse::call, this);
}

StatementPulse::StatementPulse(sqlite3 *connection, std::function<bool()> pulse)
    : m_connection(connection)
    , m_pulse(std::move(pulse))
{
    if (m_connection)
        sqlite3_progress_handler(m_connection, kStepsBetweenPulses, &StatementPulse::call, this);
}

StatementPulse::~StatementPulse()
{
    if (m_connection)
        sqlite3_progress_handler(m_connection, 0, nullptr, nullptr);
}

int StatementPulse::call(void *self)
{
    return static_cast<StatementPulse *>(self)->m_pulse() ? 1 : 0;
}
