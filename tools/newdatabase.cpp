#include "newdatabase.h"

#include "passwordhash.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// The schema is a resource of this static library: register it before use.
static void initSchemaResource()
{
    Q_INIT_RESOURCE(schema);
}

QStringList schemaStatements()
{
    initSchemaResource();
    QFile f(QStringLiteral(":/schema/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList code;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            code.append(line);
    }
    QStringList statements;
    for (const QString &s : code.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        if (!s.trimmed().isEmpty())
            statements.append(s.trimmed());
    }
    return statements;
}

bool createNewDatabase(const QString &file, const QString &superUserPassword, QString *error)
{
    if (QFileInfo::exists(file)) {
        *error = QStringLiteral("文件已存在：%1").arg(file);
        return false;
    }
    const QStringList statements = schemaStatements();
    if (statements.isEmpty()) {
        *error = QStringLiteral("数据库结构没有找到");
        return false;
    }
    const QString connection = QStringLiteral("newdb-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (!db.open()) {
            *error = db.lastError().text();
            ok = false;
        } else {
            db.transaction();
            QSqlQuery q(db);
            for (const QString &s : statements) {
                if (!q.exec(s)) {
                    *error = q.lastError().text() + QStringLiteral("\n") + s;
                    ok = false;
                    break;
                }
            }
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
            if (ok)
                db.commit();
            else
                db.rollback();
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok)
        QFile::remove(file);
    return ok;
}
