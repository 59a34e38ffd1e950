#pragma once

#include "databaseerrors.h"
#include "sqlbind.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlQueryModel>
#include <QStringList>

// A named, reusable query of the data module: one SQL text, its bound
// parameters and (after open()) its result, which grids show as a model.
// Closing it empties every grid that shows it.
class NamedQuery : public QSqlQueryModel {
    Q_OBJECT
public:
    NamedQuery(const QString &name, QObject *parent = nullptr);

    // The connection the query runs on, by connection name.
    void setConnectionName(const QString &name) { m_connection = name; }
    void close();
    void setSql(const QString &sql);
    void addSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    void bind(const QString &name, const SqlValue &value);

    // Runs the select and shows its result. Throws DatabaseError.
    void open();
    // Runs an insert, update or delete. Throws DatabaseError.
    void exec();

    bool isOpen() const { return m_open; }
    // Money columns: a leftover of binary fractions (under half a 分) shows as "0".
    void setMoneyColumns(const QStringList &fields) { m_money = fields; }
    // Columns shown rounded to whole yuan, half away from zero (the value stays as stored).
    void setWholeColumns(const QStringList &fields) { m_whole = fields; }
    // Columns shown centred, text and numbers alike.
    void setCentredColumns(const QStringList &fields) { m_centred = fields; }
    // Numbers are shown as their shortest text and right-aligned.
    QVariant data(const QModelIndex &item, int role = Qt::DisplayRole) const override;
    // All rows fetched: the model fetches lazily otherwise.
    int count();
    QVariant value(int row, const QString &column) const;
    QString text(int row, const QString &column) const;
    double number(int row, const QString &column) const;

private:
    // Runs the statement with its values. Throws DatabaseError.
    QSqlQuery run();

    QString m_connection;
    QString m_sql;
    BoundValues m_params;
    QStringList m_money;
    QStringList m_whole;
    QStringList m_centred;
    bool m_open = false;
};

// A one-off statement on the connection with bound parameters.
class SqlStatement {
public:
    SqlStatement(const QSqlDatabase &db, const QString &sql);
    SqlStatement &bind(const QString &name, const SqlValue &value);
    // Runs the statement. Throws DatabaseError. Not on a temporary: the
    // result lives in the statement.
    QSqlQuery &exec() &;
    QSqlQuery &exec() && = delete;
    // Runs an insert, update or delete. Throws DatabaseError.
    void run();
    // Runs an insert, update or delete whose answer nobody waits for. Inside a
    // transaction on the server it goes with the connection's next statement
    // that is waited for (or the savepoint's end, or the commit): one round
    // trip for both, in the same order, and its error is thrown there.
    // Elsewhere it runs at once.
    void runLater();
    // Runs an insert, update or delete and returns how many rows it changed.
    int changed();
    // Runs a select and returns the first row's column, or an invalid QVariant.
    QVariant scalar(const QString &column = QString());
    // Runs a select and returns every row it gives.
    QList<QSqlRecord> records();
    // Runs selects on one connection, on the server in one round trip, and
    // returns the rows of each in turn.
    static QList<QList<QSqlRecord>> recordsOfEach(const QList<SqlStatement *> &statements);

private:
    QSqlDatabase m_db;
    QSqlQuery m_query;
    QString m_sql;
    bool m_onServer = false;
    BoundValues m_params;
};

// The statements of a transaction on the server that go with the connection's
// next statement that is waited for (see SqlStatement::runLater): the server
// runs them in order and stops at the first that fails.
class WaitingStatements {
public:
    // Where a statement was added: which sending and which place in it.
    struct Mark {
        quint64 sending = 0;
        qsizetype at = 0;
    };
    // `text` waits, as it stands.
    static Mark add(const QSqlDatabase &db, const QString &text);
    // Forgets what was added from `mark` on, if none of it has gone yet:
    // false when it has.
    static bool takeBackFrom(const QSqlDatabase &db, const Mark &mark);
    // Forgets the statement added at `mark` when it is the last one waiting
    // (nothing added after it, nothing gone): false otherwise.
    static bool takeBackIfLast(const QSqlDatabase &db, const Mark &mark);
    // What waits goes now, with `then` after it in the same message when
    // given. Throws DatabaseError.
    static void send(const QSqlDatabase &db, const QString &then = QString());
    // What waits is forgotten: its transaction rolls back.
    static void drop(const QSqlDatabase &db);
    // Whether anything waits on `db`'s connection.
    static bool any(const QSqlDatabase &db);
    // Runs `text` on `q` after what waits on its connection, in one message;
    // `q` is left on the answer of `text`. Throws DatabaseError.
    static void execAfter(QSqlQuery &q, const QString &text);
    // The same for several statements: `q` is left on the answer of the
    // first, nextAnswer() moves it on to the next.
    static void execAfter(QSqlQuery &q, const QStringList &texts);
    static void nextAnswer(QSqlQuery &q);
    // After the last answer the program asked for: throws DatabaseError when
    // the server gave more answers than statements were sent (a text read by
    // the server otherwise than written), in place of passing over them.
    static void noMoreAnswers(QSqlQuery &q);
};
