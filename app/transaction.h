#pragma once

#include <QSqlDatabase>

#include "namedquery.h"

#include <functional>
#include <optional>

// Every operation that writes several statements runs inside one of these:
// unless commit() is reached, everything is rolled back when it goes out of scope.
// A transaction begun inside another on the same connection is a savepoint of
// it: its commit keeps its work for the outer one to commit or roll back.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws DatabaseError when the commit fails (then everything is rolled back).
    void commit();
    // Not a savepoint inside another transaction of the connection.
    bool outermost() const { return m_depth == 0; }

    // Whether a transaction is open on `db`'s connection.
    static bool isOpen(const QSqlDatabase &db);
    // Runs `then` when the outermost transaction open on `db` has ended,
    // committed or rolled back (at once when none is open): for what must be
    // written about a refusal whatever becomes of the work around it.
    static void afterwards(const QSqlDatabase &db, std::function<void()> then);

private:
    static void runAfterwards(const QString &connection);
    void savepoint(const QString &statement);
    bool onServer() const;

    QSqlDatabase m_db;
    int m_depth; // 0 for the outermost
    bool m_done = false;
    // On the server a savepoint goes with the next statement: where it waits.
    std::optional<WaitingStatements::Mark> m_savepoint;
};
