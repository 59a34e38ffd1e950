#include "migrate.h"

#include "newdatabase.h"
#include "tdemodm.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>
#include <cmath>

namespace {

// Rows per insert statement: one round trip for many rows.
constexpr int kRowsPerInsert = 200;

struct Column {
    QString name;
    bool number;
};

QList<Column> columnsOf(QSqlDatabase &file, const QString &table)
{
    QList<Column> columns;
    QSqlQuery q(file);
    q.exec(QStringLiteral("select name, type from pragma_table_info('%1') order by cid").arg(table));
    while (q.next()) {
        const QString type = q.value(1).toString().toUpper();
        columns.append({ q.value(0).toString(), type == QLatin1String("REAL") || type == QLatin1String("INTEGER") });
    }
    return columns;
}

// "count(*), sum(a), sum(b) …" of the number columns, as texts rounded for comparing.
QStringList figures(QSqlDatabase &db, const QString &table, const QList<Column> &columns)
{
    QStringList select { QStringLiteral("count(*)") };
    for (const Column &c : columns) {
        if (c.number)
            select << QStringLiteral("coalesce(sum(%1), 0)").arg(c.name);
    }
    QSqlQuery q(db);
    QStringList out;
    if (!q.exec(QStringLiteral("select %1 from %2").arg(select.join(QLatin1Char(',')), table)) || !q.next())
        return { q.lastError().text() };
    for (int i = 0; i < select.size(); ++i) {
        const double v = q.value(i).toDouble();
        // Sums of floating amounts may differ in the last bits between engines.
        out << QString::number(std::round(v * 1000.0) / 1000.0, 'f', 3);
    }
    return out;
}

bool copyTable(QSqlDatabase &file, QSqlDatabase &server, const QString &table, const QList<Column> &columns, QString *error)
{
    QStringList names;
    for (const Column &c : columns)
        names << c.name;
    const QString row
        = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    QSqlQuery read(file);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("select %1 from %2").arg(names.join(QLatin1Char(',')), table))) {
        *error = read.lastError().text();
        return false;
    }
    QList<QVariantList> pending;
    auto flush = [&]() {
        if (pending.isEmpty())
            return true;
        QSqlQuery insert(server);
        insert.prepare(QStringLiteral("insert into %1 (%2) values %3")
                           .arg(table, names.join(QLatin1Char(',')), QStringList(pending.size(), row).join(QLatin1Char(','))));
        for (const QVariantList &values : pending) {
            for (const QVariant &v : values)
                insert.addBindValue(v);
        }
        pending.clear();
        if (!insert.exec()) {
            *error = table + QStringLiteral(": ") + insert.lastError().text();
            return false;
        }
        return true;
    };
    while (read.next()) {
        QVariantList values;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = read.value(i);
            // A number column holds numbers; text columns are never NULL.
            values << (columns[i].number ? QVariant(v.toDouble())
                                         : QVariant(v.isNull() ? QString(QLatin1String("")) : v.toString()));
            if (columns[i].number && columns[i].name == QLatin1String("iid"))
                values.last() = v.toLongLong();
        }
        pending << values;
        if (pending.size() == kRowsPerInsert && !flush())
            return false;
    }
    if (!flush())
        return false;
    // Identity columns continue after the last id the file ever gave out
    // (SQLite's sqlite_sequence), never reusing one.
    if (names.contains(QLatin1String("iid"))) {
        QSqlQuery given(file);
        given.exec(QStringLiteral("select seq from sqlite_sequence where name = '%1'").arg(table));
        const qint64 last = given.next() ? given.value(0).toLongLong() : 0;
        QSqlQuery q(server);
        if (!q.exec(QStringLiteral(
                "select setval(pg_get_serial_sequence('public.%1', 'iid'), greatest(coalesce(max(iid), 0), %2) + 1, "
                "false) from public.%1")
                        .arg(table)
                        .arg(last))) {
            *error = table + QStringLiteral(": ") + q.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

bool migrateToServer(const QString &file, const ServerSettings &server, QString *report, QString *error)
{
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("找不到数据库文件：%1").arg(file);
        return false;
    }
    const QString fileConnection = QStringLiteral("migrate-file-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString serverConnection = QStringLiteral("migrate-server-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fileConnection);
        source.setDatabaseName(file);
        source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), serverConnection);
        server.applyTo(target);
        if (!source.open() || !target.open()) {
            *error = source.lastError().text() + target.lastError().text();
            ok = false;
        }
        QStringList tables;
        if (ok) {
            QSqlQuery q(source);
            q.exec(QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite%' order by name"));
            while (q.next())
                tables << q.value(0).toString();
            QSqlQuery empty(target);
            if (!empty.exec(
                    QStringLiteral("select count(*) from information_schema.tables where table_schema = current_schema()"))
                || !empty.next() || empty.value(0).toInt() != 0) {
                *error = QStringLiteral("数据库“%1”不是空的，没有改动。").arg(server.displayName());
                ok = false;
            }
        }
        const bool begun = ok && target.transaction();
        ok = begun && createSchema(target, error);
        for (const QString &table : tables) {
            if (!ok)
                break;
            const QList<Column> columns = columnsOf(source, table);
            ok = copyTable(source, target, table, columns, error);
            if (!ok)
                break;
            const QStringList was = figures(source, table, columns);
            const QStringList is = figures(target, table, columns);
            if (was != is) {
                *error = QStringLiteral("%1 复制后不一致：文件 %2，服务器 %3")
                             .arg(table, was.join(QLatin1Char('/')), is.join(QLatin1Char('/')));
                ok = false;
                break;
            }
            *report += QStringLiteral("%1: %2 行\n").arg(table, was.first().section(QLatin1Char('.'), 0, 0));
        }
        if (ok && !target.commit()) {
            *error = target.lastError().text();
            ok = false;
        }
        if (!ok && begun)
            target.rollback();
        // The planner's figures for the tables just filled: without them the
        // first queries of the day would be planned for empty tables.
        if (ok)
            QSqlQuery(target).exec(QStringLiteral("ANALYZE"));
        source.close();
        target.close();
    }
    QSqlDatabase::removeDatabase(fileConnection);
    QSqlDatabase::removeDatabase(serverConnection);
    return ok;
}
