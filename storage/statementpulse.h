#pragma once

#include <functional>

class QSqlDatabase;
struct sqlite3;

// While it lives, `pulse` runs every few thousand steps of SQLite's virtual
// machine inside the statements of `db`: one long statement (a year's sums, a
// delete of a year of bills) no longer holds the caller for its whole length.
// `pulse` returns true to interrupt the statement (it then fails). It may let
// the windows repaint from what their lists already hold, but must run no
// statement on `db`: SQLite forbids that in the middle of one. Nothing
// happens on a server connection.
class StatementPulse {
public:
    StatementPulse(const QSqlDatabase &db, std::function<bool()> pulse);
    StatementPulse(sqlite3 *connection, std::function<bool()> pulse);
    ~StatementPulse();
    StatementPulse(const StatementPulse &) = delete;
    StatementPulse &operator=(const StatementPulse &) = delete;

private:
    static int call(void *self);
    sqlite3 *m_connection = nullptr;
    std::function<bool()> m_pulse;
};
