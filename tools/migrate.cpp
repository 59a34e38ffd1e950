#include "migrate.h"

#include "connection.h"
#include "databaseerrors.h"
#include "schema.h"
#include "upgrades.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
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

// The server's refusal, plain words first and its own after.
QString refusal(const QString &table, const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    QString why;
    if (code == QLatin1String("23505"))
        why = QStringLiteral("表%1中有重复的编号（同一个单据号或收款单号出现了不止一次），服务器不接受。").arg(table);
    else if (code == QLatin1String("22021") || code == QLatin1String("22P05"))
        why = QStringLiteral("表%1中有服务器不接受的字符（例如空字符），").arg(table);
    else
        why = serverReason(code);
    if (why.isEmpty())
        why = QStringLiteral("服务器不接受表%1的数据。").arg(table);
    return why + QStringLiteral("（") + e.text() + QStringLiteral("）");
}

// A checksum of the text columns, the same whichever order the rows come in:
// the sum of the first 32 bits of each row's MD5 (the texts joined by U+001F).
qint64 rowChecksum(const QStringList &texts)
{
    const QByteArray md5 = QCryptographicHash::hash(texts.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Md5);
    const quint32 first = (quint32(quint8(md5[0])) << 24) | (quint32(quint8(md5[1])) << 16) | (quint32(quint8(md5[2])) << 8)
        | quint32(quint8(md5[3]));
    return qint64(qint32(first));
}

// The same checksum computed by the server over what it holds.
QString serverChecksum(QSqlDatabase &server, const QString &table, const QList<Column> &columns)
{
    QStringList texts;
    for (const Column &c : columns) {
        if (!c.number)
            texts << c.name;
    }
    if (texts.isEmpty())
        return QStringLiteral("0");
    QSqlQuery q(server);
    if (!q.exec(
            QStringLiteral("select coalesce(sum(('x' || substr(md5(concat_ws(chr(31), %1)), 1, 8))::bit(32)::int::bigint), 0) "
                           "from %2")
                .arg(texts.join(QLatin1Char(',')), table))
        || !q.next())
        return q.lastError().text();
    return q.value(0).toString();
}

// Numbers given twice where the server takes each once, named before anything is copied.
QString duplicateNumbers(QSqlDatabase &file)
{
    const std::pair<const char *, const char *> unique[] = { { "x_djhzb", "djh" }, { "x_hkb", "zddh" } };
    for (const auto &[table, column] : unique) {
        QSqlQuery q(file);
        q.exec(QStringLiteral("select %2 from %1 group by %2 having count(*) > 1 order by %2 limit 5")
                   .arg(QLatin1String(table), QLatin1String(column)));
        QStringList twice;
        while (q.next())
            twice << q.value(0).toString();
        if (!twice.isEmpty())
            return QStringLiteral("表%1中这些编号出现了不止一次：%2。服务器上每个编号只能有一个：请先在本机改正后再迁移。")
                .arg(QLatin1String(table), twice.join(QStringLiteral("、")));
    }
    return QString();
}

// Rows copied so far out of every table's rows, for the progress.
struct RowsDone {
    Progress &progress;
    qint64 done = 0;
};

bool copyTable(QSqlDatabase &file, QSqlDatabase &server, const QString &table, const QList<Column> &columns, QString *error,
    QString *checksum, RowsDone &rows)
{
    QStringList names;
    for (const Column &c : columns)
        names << c.name;
    const QString row
        = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    // Text is read as its bytes, so that bytes that are not UTF-8 (GBK written
    // by another program) are found rather than turned into other characters.
    QStringList read_columns;
    for (const Column &c : columns)
        read_columns << (c.number ? c.name : QStringLiteral("cast(%1 as blob)").arg(c.name));
    QSqlQuery read(file);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("select rowid, %1 from %2").arg(read_columns.join(QLatin1Char(',')), table))) {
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
        const qint64 sent = pending.size();
        pending.clear();
        if (!insert.exec()) {
            *error = refusal(table, insert.lastError());
            return false;
        }
        rows.done += sent;
        rows.progress.setValue(rows.done);
        return true;
    };
    qint64 sum = 0;
    while (read.next()) {
        QVariantList values;
        QStringList texts;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = read.value(i + 1);
            if (columns[i].number) {
                values << (columns[i].name == QLatin1String("iid") ? QVariant(v.toLongLong()) : QVariant(v.toDouble()));
                continue;
            }
            // Text columns are never NULL.
            const QByteArray bytes = v.toByteArray();
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = utf8.decode(bytes);
            if (utf8.hasError() || bytes.contains('\0')) {
                *error = QStringLiteral("表%1中 rowid 为%2 的一行，“%3”列%4，没有迁移任何数据。请先在本机改正这一行。")
                             .arg(table, read.value(0).toString(), columns[i].name,
                                 utf8.hasError() ? QStringLiteral("不是有效的文字（可能是其他程序以GBK写入的）")
                                                 : QStringLiteral("含有空字符"));
                return false;
            }
            values << QVariant(text);
            texts << text;
        }
        sum += rowChecksum(texts);
        pending << values;
        if (pending.size() == kRowsPerInsert && !flush())
            return false;
    }
    if (!flush())
        return false;
    *checksum = QString::number(sum);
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

bool migrateToServer(const QString &file, const ServerSettings &server, QString *report, QString *error, Progress &progress)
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
        // Every read of the file, the checks' included, in one read transaction:
        // the copy is the file at one moment. A program saving on the file
        // meanwhile waits for the move (and gives up, nothing written, after
        // its wait) instead of leaving half of its save in the copy.
        const bool reading = ok && source.transaction();
        if (ok && !reading) {
            *error = source.lastError().text();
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
        if (ok && SchemaUpgrades::versionOf(source) > SchemaUpgrades::currentVersion()) {
            *error = QStringLiteral("数据库文件“%1”：这个数据库是较新版本的程序建立的，请先升级程序。").arg(file);
            ok = false;
        }
        if (ok) {
            *error = duplicateNumbers(source);
            ok = error->isEmpty();
        }
        RowsDone rows { progress };
        if (ok) {
            qint64 total = 0;
            for (const QString &table : tables) {
                QSqlQuery count(source);
                if (count.exec(QStringLiteral("select count(*) from %1").arg(table)) && count.next())
                    total += count.value(0).toLongLong();
            }
            progress.setRange(total);
            progress.setValue(0);
        }
        const bool begun = ok && target.transaction();
        ok = begun && Schema::create(target, error);
        for (const QString &table : tables) {
            if (!ok)
                break;
            const QList<Column> columns = columnsOf(source, table);
            // The log's head row comes with the file, not the new schema.
            if (table == QLatin1String("x_czrzt"))
                QSqlQuery(target).exec(QStringLiteral("delete from x_czrzt"));
            QString checksum;
            ok = copyTable(source, target, table, columns, error, &checksum, rows);
            if (!ok)
                break;
            const QStringList was = figures(source, table, columns) << checksum;
            const QStringList is = figures(target, table, columns) << serverChecksum(target, table, columns);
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
        if (reading)
            source.rollback();
        source.close();
        target.close();
    }
    QSqlDatabase::removeDatabase(fileConnection);
    QSqlDatabase::removeDatabase(serverConnection);
    return ok;
}
