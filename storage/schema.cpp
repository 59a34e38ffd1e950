#include "schema.h"

#include "sqldialect.h"
#include "upgrades.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// The schema is a resource of this static library: register it before use.
static void initSchemaResource()
{
    Q_INIT_RESOURCE(schema);
}

namespace Schema {

QStringList statements()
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

bool create(QSqlDatabase &db, QString *error)
{
    const SqlDialect::Engine engine = SqlDialect::engineOf(db);
    QStringList all = SqlDialect::schema(statements(), engine);
    if (all.size() < 2) {
        *error = QStringLiteral("数据库结构没有找到");
        return false;
    }
    // A new database has what every upgrade step brings.
    all << SchemaUpgrades::recordVersion(engine, SchemaUpgrades::currentVersion(), true);
    QSqlQuery q(db);
    for (const QString &s : all) {
        if (!q.exec(s)) {
            *error = q.lastError().text() + QStringLiteral("\n") + s;
            return false;
        }
    }
    return true;
}

} // namespace Schema
