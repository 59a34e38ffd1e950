#include "namedquery.h"

#include "errors.h"
#include "sqldialect.h"
#include "textconv.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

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
    if (role == Qt::TextAlignmentRole && !m_centred.isEmpty() && m_centred.contains(record().fieldName(item.column())))
        return QVariant(Qt::AlignCenter);
    if (role == Qt::TextAlignmentRole)
        return number || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int
            ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
            : QVariant();
    if (number && !value.isNull()) {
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
    clear();
    m_open = false;
}

void NamedQuery::setSql(const QString &sql)
{
    m_sql = sql;
    m_params.clear();
}

void NamedQuery::addSql(const QString &sql)
{
    m_sql += sql;
}

void NamedQuery::bind(const QString &name, const SqlValue &value)
{
    const QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    for (auto &p : m_params) {
        if (p.first == key) {
            p.second = value.variant();
            return;
        }
    }
    m_params.append({ key, value.variant() });
}

QSqlQuery NamedQuery::run()
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    const SqlDialect::Engine engine = SqlDialect::engineOf(db);
    const QString sql = SqlDialect::adapt(m_sql, engine);
    bool ran = false;
    if (engine == SqlDialect::Engine::PostgreSQL) {
        ran = q.exec(withLiterals(sql, m_params, *db.driver()));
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
    return v.isNull() ? QString(QLatin1String("")) : v.toString();
}

double NamedQuery::number(int row, const QString &column) const
{
    return value(row, column).toDouble();
}

SqlStatement::SqlStatement(const QSqlDatabase &db, const QString &sql)
    : m_query(db)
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
        bindParam(m_query, name, value);
        return *this;
    }
    const QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    for (auto &p : m_params) {
        if (p.first == key) {
            p.second = value.variant();
            return *this;
        }
    }
    m_params.append({ key, value.variant() });
    return *this;
}

QSqlQuery &SqlStatement::exec() &
{
    const bool ran = m_onServer ? m_query.exec(withLiterals(m_sql, m_params, *m_query.driver())) : m_query.exec();
    if (!ran)
        throw DatabaseError(databaseMessage(m_query.lastError()), m_query.lastError().nativeErrorCode());
    return m_query;
}

QList<QSqlRecord> SqlStatement::records()
{
    QList<QSqlRecord> rows;
    exec();
    while (m_query.next())
        rows.append(m_query.record());
    return rows;
}

QVariant SqlStatement::scalar(const QString &column)
{
    exec();
    if (!m_query.next())
        return {};
    QVariant value = column.isEmpty() ? m_query.value(0) : m_query.value(column);
    // Ended at once: a statement left in the middle of its rows holds what it
    // read (or wrote, with "returning") until it is run again.
    m_query.finish();
    return value;
}
