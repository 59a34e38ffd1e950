/*
 * Runs SQL for list models (NamedQuery) and one-off statements (SqlStatement) after SqlDialect
 * adapts the text to the connection's engine. On PostgreSQL, withLiterals writes the values into
 * the text and WaitingStatements::execAfter sends it. Statements queued by runLater on that
 * connection in the same thread go ahead of it in one message. Other engines prepare the statement
 * and bind its values. Every failure becomes a DatabaseError carrying the engine's native code.
 */
#include "namedquery.h"

#include "errors.h"
#include "sqldialect.h"
#include "textconv.h"
#include "transaction.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace {

// Statements sent with the next one, per connection (by its driver), in the
// thread that uses the connection.
struct Waiting {
    QStringList statements;
    // This count goes up whenever the waiting statements are sent or dropped, so a Mark made
    // before then no longer matches and takes nothing back.
    quint64 sending = 0; // how many times they went
};

QHash<const QSqlDriver *, Waiting> &waiting()
{
    // Keyed by driver because copies of one QSqlDatabase share it; thread_local keeps each
    // thread's queues apart.
    thread_local QHash<const QSqlDriver *, Waiting> statements;
    return statements;
}

[[noreturn]] void fail(const QSqlQuery &q)
{
    // The native code goes with the message so DatabaseError::isConflict can test its SQLSTATE.
    throw DatabaseError(databaseMessage(q.lastError()), q.lastError().nativeErrorCode());
}

} // namespace

WaitingStatements::Mark WaitingStatements::add(const QSqlDatabase &db, const QString &text)
{
    Waiting &w = waiting()[db.driver()];
    w.statements.append(text);
    // The mark is the statement's index in the current sending: with two statements already
    // waiting, it is at 2.
    return { w.sending, w.statements.size() - 1 };
}

bool WaitingStatements::takeBackFrom(const QSqlDatabase &db, const Mark &mark)
{
    const auto found = waiting().find(db.driver());
    // A changed sending means the statements went or were dropped, and a list that no longer
    // reaches the mark means that part is already gone.
    if (found == waiting().end() || found->sending != mark.sending || found->statements.size() <= mark.at)
        return false;
    found->statements.resize(mark.at);
    return true;
}

bool WaitingStatements::takeBackIfLast(const QSqlDatabase &db, const Mark &mark)
{
    const auto found = waiting().find(db.driver());
    // Only the very last statement can be taken back: with three waiting, a mark at 1 fails and a
    // mark at 2 succeeds.
    if (found == waiting().end() || found->sending != mark.sending || found->statements.size() != mark.at + 1)
        return false;
    found->statements.resize(mark.at);
    return true;
}

void WaitingStatements::send(const QSqlDatabase &db, const QString &then)
{
    QString last = then;
    if (last.isEmpty()) {
        // The last one waiting is the one whose answer is looked at.
        const auto found = waiting().find(db.driver());
        if (found == waiting().end() || found->statements.isEmpty())
            return;
        // The last statement is taken out so q ends on its answer, while execAfter passes over the
        // answers before it. With nothing waiting and no then, there is no round trip.
        last = found->statements.takeLast();
    }
    QSqlQuery q(db);
    execAfter(q, last);
    noMoreAnswers(q);
}

bool WaitingStatements::any(const QSqlDatabase &db)
{
    const auto found = waiting().constFind(db.driver());
    return found != waiting().cend() && !found->statements.isEmpty();
}

void WaitingStatements::drop(const QSqlDatabase &db)
{
    const auto found = waiting().find(db.driver());
    if (found == waiting().end())
        return;
    found->statements.clear();
    ++found->sending;
}

void WaitingStatements::execAfter(QSqlQuery &q, const QString &text)
{
    execAfter(q, QStringList { text });
}

void WaitingStatements::execAfter(QSqlQuery &q, const QStringList &texts)
{
    QStringList statements;
    if (const auto found = waiting().find(q.driver()); found != waiting().end() && !found->statements.isEmpty()) {
        // The waiting statements are swapped out before the exec, so after a failure they are gone
        // and not sent again.
        statements.swap(found->statements);
        ++found->sending;
    }
    const qsizetype before = statements.size();
    statements << texts;
    // Two waiting statements and one text give one message of three statements. The loop below
    // then steps twice to leave q on the text's answer.
    if (!q.exec(statements.join(QLatin1String(";\n"))))
        fail(q);
    for (qsizetype i = 0; i < before; ++i)
        nextAnswer(q);
}

void WaitingStatements::nextAnswer(QSqlQuery &q)
{
    // The server stops at the first statement that fails: its answer is the last.
    if (q.nextResult())
        return;
    // No further result and no error means the server gave fewer answers than it was sent
    // statements.
    if (q.lastError().isValid())
        fail(q);
    throw DatabaseError(QStringLiteral("服务器没有回答全部语句。"));
}

void WaitingStatements::noMoreAnswers(QSqlQuery &q)
{
    // nextResult also discards the current answer, so callers read it before this check.
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::PostgreSQL || !q.nextResult())
        return;
    throw DatabaseError(QStringLiteral("服务器的回答比发出的语句多，语句可能被误读，本次操作没有完成。"));
}

NamedQuery::NamedQuery(const QString &name, QObject *parent)
    : QSqlQueryModel(parent)
{
    setObjectName(name);
}

QVariant NamedQuery::data(const QModelIndex &item, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)
        return QSqlQueryModel::data(item, role);
    const QVariant value = QSqlQueryModel::data(item, Qt::DisplayRole);
    const bool number = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
    // Centring comes first and applies to any type. Otherwise Int, LongLong, Double and Float
    // values right-align, and the rest keep the default.
    if (role == Qt::TextAlignmentRole && !m_centred.isEmpty() && m_centred.contains(record().fieldName(item.column())))
        return QVariant(Qt::AlignCenter);
    if (role == Qt::TextAlignmentRole)
        return number || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int
            ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
            : QVariant();
    if (number && !value.isNull()) {
        // A column listed both as money and as whole shows as money. Integer values are shown as
        // fetched.
        if (!m_money.isEmpty() && m_money.contains(record().fieldName(item.column())))
            return TextConv::moneyText(value);
        if (!m_whole.isEmpty() && m_whole.contains(record().fieldName(item.column())))
            return TextConv::roundedText(value.toDouble(), 0);
        return TextConv::shortestText(value.toDouble());
    }
    return value;
}

void NamedQuery::close()
{
    // clear() empties the model, so every view on it shows no rows until the next open.
    clear();
    m_open = false;
}

void NamedQuery::setSql(const QString &sql)
{
    m_sql = sql;
    // The parameters go with the old text, so bind again after setSql; addSql keeps them.
    m_params.clear();
}

void NamedQuery::addSql(const QString &sql)
{
    m_sql += sql;
}

void NamedQuery::bind(const QString &name, const SqlValue &value)
{
    bindValue(m_params, name, value);
}

QSqlQuery NamedQuery::run()
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    const SqlDialect::Engine engine = SqlDialect::engineOf(db);
    const QString sql = SqlDialect::adapt(m_sql, engine);
    bool ran = false;
    if (engine == SqlDialect::Engine::PostgreSQL) {
        WaitingStatements::execAfter(q, withLiterals(sql, m_params, *db.driver()));
        ran = true;
    } else {
        if (!q.prepare(sql))
            throw DatabaseError(databaseMessage(q.lastError()), q.lastError().nativeErrorCode());
        for (const auto &p : m_params)
            q.bindValue(p.first, p.second);
        ran = q.exec();
    }
    if (!ran)
        throw DatabaseError(databaseMessage(q.lastError()), q.lastError().nativeErrorCode());
    return q;
}

void NamedQuery::open()
{
    close();
    // The model was emptied first, so a failing run leaves it closed and empty.
    setQuery(run());
    if (lastError().isValid())
        throw DatabaseError(databaseMessage(lastError()), lastError().nativeErrorCode());
    m_open = true;
}

void NamedQuery::exec()
{
    close();
    run();
}

int NamedQuery::count()
{
    // rowCount counts only the rows fetched so far.
    while (canFetchMore())
        fetchMore();
    return rowCount();
}

QVariant NamedQuery::value(int row, const QString &column) const
{
    return record(row).value(column);
}

QString NamedQuery::text(int row, const QString &column) const
{
    const QVariant v = value(row, column);
    // A null value gives an empty QString, never a null one.
    return v.isNull() ? QString(QLatin1String("")) : v.toString();
}

double NamedQuery::number(int row, const QString &column) const
{
    return value(row, column).toDouble();
}

SqlStatement::SqlStatement(const QSqlDatabase &db, const QString &sql)
    : m_db(db)
    , m_query(db)
    , m_sql(SqlDialect::adapt(sql, SqlDialect::engineOf(db)))
    , m_onServer(SqlDialect::engineOf(db) == SqlDialect::Engine::PostgreSQL)
{
    // On the server the statement goes with its values when it runs (see
    // withLiterals); a file's statement is prepared once and bound.
    if (!m_onServer && !m_query.prepare(m_sql))
        throw DatabaseError(databaseMessage(m_query.lastError()), m_query.lastError().nativeErrorCode());
}

SqlStatement &SqlStatement::bind(const QString &name, const SqlValue &value)
{
    if (!m_onServer) {
        // A file statement binds straight onto its prepared query. On the server the value is kept
        // and written into the text at each exec, so binding anew and running again sends the new
        // values.
        bindParam(m_query, name, value);
        return *this;
    }
    bindValue(m_params, name, value);
    return *this;
}

QSqlQuery &SqlStatement::exec() &
{
    if (m_onServer)
        WaitingStatements::execAfter(m_query, withLiterals(m_sql, m_params, *m_query.driver()));
    else if (!m_query.exec())
        fail(m_query);
    return m_query;
}

void SqlStatement::run()
{
    WaitingStatements::noMoreAnswers(exec());
}

int SqlStatement::changed()
{
    QSqlQuery &q = exec();
    // The count is read before noMoreAnswers, whose nextResult would move the query off this
    // answer.
    const int rows = q.numRowsAffected();
    WaitingStatements::noMoreAnswers(q);
    return rows;
}

void SqlStatement::runLater()
{
    // The text is fixed with the values bound now, so later binds do not reach it. Outside a
    // transaction, or on a file, the statement runs and fails at once.
    if (m_onServer && Transaction::isOpen(m_db))
        WaitingStatements::add(m_db, withLiterals(m_sql, m_params, *m_query.driver()));
    else
        run();
}

QList<QSqlRecord> SqlStatement::records()
{
    QList<QSqlRecord> rows;
    exec();
    while (m_query.next())
        rows.append(m_query.record());
    WaitingStatements::noMoreAnswers(m_query);
    return rows;
}

QVariant SqlStatement::scalar(const QString &column)
{
    exec();
    if (!m_query.next())
        return {};
    QVariant value = column.isEmpty() ? m_query.value(0) : m_query.value(column);
    WaitingStatements::noMoreAnswers(m_query);
    // Ended at once: a statement left in the middle of its rows holds what it
    // read (or wrote, with "returning") until it is run again.
    m_query.finish();
    return value;
}

QList<QList<QSqlRecord>> SqlStatement::recordsOfEach(const QList<SqlStatement *> &statements)
{
    QList<QList<QSqlRecord>> out;
    if (statements.isEmpty())
        return out;
    // The first statement decides the path for all of them; the file path runs each statement by
    // itself.
    if (!statements.first()->m_onServer) {
        for (SqlStatement *st : statements)
            out << st->records();
        return out;
    }
    QStringList texts;
    for (const SqlStatement *st : statements)
        texts << withLiterals(st->m_sql, st->m_params, *st->m_query.driver());
    QSqlQuery &q = statements.first()->m_query;
    // All texts go on the first statement's query. With three statements, two nextAnswer steps
    // follow the first answer's rows.
    WaitingStatements::execAfter(q, texts);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (i > 0)
            WaitingStatements::nextAnswer(q);
        QList<QSqlRecord> rows;
        while (q.next())
            rows.append(q.record());
        out << rows;
    }
    WaitingStatements::noMoreAnswers(q);
    return out;
}
