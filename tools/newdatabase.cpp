#include "newdatabase.h"

#include "connection.h"
#include "passwordhash.h"
#include "schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <functional>

namespace {

// The schema for the connection's engine and the super user, in one transaction.
bool fill(QSqlDatabase &db, const QString &superUserPassword, QString *error)
{
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    bool ok = Schema::create(db, error);
    QSqlQuery q(db);
    if (ok) {
        q.prepare(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values (:zgxm, :py, :mm, '')"));
        q.bindValue(QStringLiteral(":zgxm"), QStringLiteral("系统管理员"));
        q.bindValue(QStringLiteral(":py"), QStringLiteral("005"));
        q.bindValue(QStringLiteral(":mm"), PasswordHash::make(superUserPassword));
        if (!q.exec()) {
            *error = q.lastError().text();
            ok = false;
        }
    }
    ok = ok && db.commit();
    if (!ok)
        db.rollback();
    return ok;
}

} // namespace

namespace {

// Runs `work` on a connection of its own to the database `set` names, closed
// and removed after; false, with the reason, when it does not open or `work` fails.
bool onOwnConnection(const QString &driver, const std::function<void(QSqlDatabase &)> &set,
    const std::function<bool(QSqlDatabase &)> &work, QString *error)
{
    const QString connection = QStringLiteral("newdb-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection);
        set(db);
        if (!db.open()) {
            *error = db.lastError().text();
            ok = false;
        } else {
            ok = work(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace

bool createNewDatabase(const QString &file, const QString &superUserPassword, QString *error)
{
    if (QFileInfo::exists(file)) {
        *error = QStringLiteral("文件已存在：%1").arg(file);
        return false;
    }
    const bool ok = onOwnConnection(
        QStringLiteral("QSQLITE"), [&](QSqlDatabase &db) { db.setDatabaseName(file); },
        [&](QSqlDatabase &db) { return fill(db, superUserPassword, error); }, error);
    if (!ok)
        QFile::remove(file);
    return ok;
}

bool createServerDatabase(const ServerSettings &server, const QString &superUserPassword, QString *error)
{
    return onOwnConnection(
        QStringLiteral("QPSQL"), [&](QSqlDatabase &db) { server.applyTo(db); },
        [&](QSqlDatabase &db) {
            // Only into an empty database: nothing of another program is touched.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("select count(*) from information_schema.tables where table_schema = current_schema()"))
                || !q.next() || q.value(0).toInt() != 0) {
                *error = QStringLiteral("数据库“%1”不是空的，没有改动。").arg(server.displayName());
                return false;
            }
            q = QSqlQuery();
            return fill(db, superUserPassword, error);
        },
        error);
}
