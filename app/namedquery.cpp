#include "namedquery.h"

#include "errors.h"
#include "sqldialect.h"
#include "textconv.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

QString databaseMessage(const QSqlError &error)
{
    QString text = error.databaseText().trimmed().isEmpty() ? error.text().trimmed() : error.databaseText().trimmed();
    // The database's own words, after a plain one for the faults a shop's computer has.
    const QString code = error.nativeErrorCode();
    if (code.size() == 5) {
        // A server's report: its first line, without the severity before it
        // ("ERROR:  …"; the context lines after it are for a developer).
        text = text.section(QLatin1Char('\n'), 0, 0);
        static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s+"));
        text.remove(severity);
    }
    // PostgreSQL gives five-character SQLSTATEs, SQLite its result codes.
    const QString why = code.size() == 5 ? serverReason(code) : plainReason(code.toInt());
    return why.isEmpty() ? text : why + QStringLiteral("（") + text + QStringLiteral("）");
}

QString serverReason(const QString &sqlstate)
{
    if (sqlstate == QLatin1String("53100"))
        return plainReason(13);
    if (sqlstate == QLatin1String("40001") || sqlstate == QLatin1String("40P01"))
        return QStringLiteral("其他工作站同时在修改这些数据，没有保存：请再试一次。");
    if (sqlstate.startsWith(QLatin1String("08")) || sqlstate.startsWith(QLatin1String("57P")))
        return QStringLiteral("与数据库服务器的连接中断了，没有保存：请检查网络和服务器后再试。");
    return QString();
}

QString plainReason(int sqliteCode)
{
    switch (sqliteCode & 0xFF) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("数据库文件正被其他程序使用，请关闭那个程序后再试。");
    case 8: // SQLITE_READONLY
        return QStringLiteral("数据库文件是只读的，不能写入：请去掉文件的只读属性，或把它放到可以写入的文件夹。");
    case 10: // SQLITE_IOERR
        return QStringLiteral("读写数据库文件时出错，请检查磁盘。");
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("数据库文件已损坏，请从备份恢复。");
    case 13: // SQLITE_FULL
        return QStringLiteral("磁盘已满，数据没有保存：请腾出磁盘空间后再试。");
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("数据库文件不能打开或写入，请检查文件和文件夹的权限。");
    default:
        return QString();
    }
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

QSqlQuery NamedQuery::prepared()
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    if (!q.prepare(SqlDialect::adapt(m_sql, SqlDialect::engineOf(db))))
        throw DatabaseError(databaseMessage(q.lastError()), q.lastError().nativeErrorCode());
    for (const auto &p : m_params)
        q.bindValue(p.first, p.second);
    return q;
}

void NamedQuery::open()
{
    close();
    QSqlQuery q = prepared();
    if (!q.exec())
        throw DatabaseError(databaseMessage(q.lastError()), q.lastError().nativeErrorCode());
    setQuery(std::move(q));
    if (lastError().isValid())
        throw DatabaseError(databaseMessage(lastError()), lastError().nativeErrorCode());
    m_open = true;
}

void NamedQuery::exec()
{
    close();
    QSqlQuery q = prepared();
    if (!q.exec())
        throw DatabaseError(databaseMessage(q.lastError()), q.lastError().nativeErrorCode());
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
    , m_sql(sql)
{
    if (!m_query.prepare(SqlDialect::adapt(sql, SqlDialect::engineOf(db))))
        throw DatabaseError(databaseMessage(m_query.lastError()), m_query.lastError().nativeErrorCode());
}

SqlStatement &SqlStatement::bind(const QString &name, const SqlValue &value)
{
    bindParam(m_query, name, value);
    return *this;
}

QSqlQuery &SqlStatement::exec() &
{
    if (!m_query.exec())
        throw DatabaseError(databaseMessage(m_query.lastError()), m_query.lastError().nativeErrorCode());
    return m_query;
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
