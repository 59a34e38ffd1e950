#pragma once

#include <QSqlDatabase>

// Every operation that writes several statements runs inside one of these:
// unless commit() is reached, everything is rolled back when it goes out of scope.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws DatabaseError when the commit fails (then everything is rolled back).
    void commit();

private:
    QSqlDatabase m_db;
    bool m_done = false;
};
