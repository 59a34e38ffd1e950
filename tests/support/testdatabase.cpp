#include "testdatabase.h"

#include "newdatabase.h"
#include "pgcluster.h"
#include "programpaths.h"
#include "sqldialect.h"
#include "tdemodm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <QtDebug>
#include <memory>

namespace {

std::unique_ptr<PgCluster> &clusterSlot()
{
    static std::unique_ptr<PgCluster> cluster;
    return cluster;
}

// The process's cluster, started at the first test that needs it and stopped
// when the application object goes.
PgCluster *cluster(QString *why)
{
    static bool tried = false;
    static QString failure;
    if (!tried) {
        tried = true;
        auto c = std::make_unique<PgCluster>();
        if (c->start(&failure)) {
            clusterSlot() = std::move(c);
            qAddPostRoutine([] { clusterSlot().reset(); });
        }
    }
    *why = failure;
    return clusterSlot().get();
}

// The template every test's database is copied from: made once per process.
bool serverTemplate(PgCluster &c, QString *why)
{
    static int state = 0; // 0 not made, 1 made, -1 failed
    static QString failure;
    if (state == 0) {
        const QString name = QStringLiteral("quvotemplate");
        state = c.createDatabase(name, &failure) && createServerDatabase(c.server(name), QStringLiteral("1234"), &failure) ? 1 : -1;
    }
    *why = failure;
    return state == 1;
}

} // namespace

bool TestDatabase::onServer()
{
    return qgetenv("QUVO_TEST_ENGINE") == "postgres";
}

TestDatabase::TestDatabase()
{
    ProgramPaths::setOverride(m_dir.path(), QStringLiteral("quvo"));
    QString error;
    if (onServer()) {
        static int made = 0;
        PgCluster *c = cluster(&error);
        m_serverDatabase = QStringLiteral("quvotest%1").arg(++made);
        if (!c || !serverTemplate(*c, &error)
            || !c->createDatabase(m_serverDatabase, &error, QStringLiteral("quvotemplate"))) {
            qWarning() << "cannot create test database on the server:" << error;
            return;
        }
        m_dm = std::make_unique<TDemoDM>(file());
        m_dm->useServer(c->server(m_serverDatabase));
    } else {
        // Made once and copied: the super user's password takes a quarter
        // second to hash.
        static QTemporaryDir made;
        const QString first = made.filePath(QStringLiteral("vidOzer.mdb"));
        if (!QFile::exists(first) && !createNewDatabase(first, QStringLiteral("1234"), &error)) {
            qWarning() << "cannot create test database:" << error;
            return;
        }
        if (!QFile::copy(first, file())) {
            qWarning() << "cannot copy the test database to" << file();
            return;
        }
        QFile(file()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        m_dm = std::make_unique<TDemoDM>(file());
    }
    m_ok = m_dm->reopen();
    if (!m_ok)
        qWarning() << "cannot open test database:" << m_dm->stateMessage();
    // The operations check their operator: the super user is logged in.
    m_dm->setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
}

TestDatabase::~TestDatabase()
{
    m_dm.reset();
    ProgramPaths::clearOverride();
    if (!m_serverDatabase.isEmpty()) {
        QString why;
        if (PgCluster *c = cluster(&why))
            c->dropDatabase(m_serverDatabase);
    }
}

QString TestDatabase::file() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("vidOzer.mdb"));
}

bool TestDatabase::run(QSqlQuery &q, const QString &sql)
{
    q = QSqlQuery(m_dm->db());
    if (q.exec(SqlDialect::adapt(sql, SqlDialect::engineOf(m_dm->db()))))
        return true;
    qWarning() << sql << q.lastError().text();
    return false;
}

bool TestDatabase::exec(const QString &sql)
{
    QSqlQuery q;
    return run(q, sql);
}

QString TestDatabase::driverElsewhere()
{
    return onServer() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

void TestDatabase::pointElsewhere(QSqlDatabase &db)
{
    QString why;
    if (!onServer())
        db.setDatabaseName(file());
    else if (PgCluster *c = cluster(&why))
        c->server(m_serverDatabase).applyTo(db);
}

QSqlDatabase TestDatabase::openElsewhere(const QString &name)
{
    QSqlDatabase db;
    if (onServer()) {
        QString why;
        PgCluster *c = cluster(&why);
        if (!c)
            return db;
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        c->server(m_serverDatabase).applyTo(db);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file());
    }
    if (!db.open())
        qWarning() << "second connection:" << db.lastError().text();
    return db;
}

bool TestDatabase::execElsewhere(const QString &sql)
{
    const QString name = QStringLiteral("elsewhere");
    bool done = false;
    {
        QSqlDatabase db;
        if (onServer()) {
            QString why;
            PgCluster *c = cluster(&why);
            if (!c)
                return false;
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            c->server(m_serverDatabase).applyTo(db);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file());
        }
        if (db.open()) {
            QSqlQuery q(db);
            done = q.exec(SqlDialect::adapt(sql, SqlDialect::engineOf(db)));
            if (!done)
                qWarning() << sql << q.lastError().text();
        } else {
            qWarning() << "second connection:" << db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

bool TestDatabase::failOn(const QString &table, const QString &event, const QString &message)
{
    if (!onServer())
        return exec(QStringLiteral("create trigger fail_%1 before %2 on %1 begin select raise(abort, '%3'); end")
                        .arg(table, event, message));
    return exec(QStringLiteral("create or replace function fail_%1() returns trigger language plpgsql as "
                               "$$ begin raise exception '%2'; end $$")
                   .arg(table, message))
        && exec(QStringLiteral("create trigger fail_%1 before %2 on %1 for each row execute function fail_%1()").arg(table, event));
}

bool TestDatabase::breakOff(const QString &table)
{
    return exec(QStringLiteral("drop trigger fail_%1").arg(table) + (onServer() ? QStringLiteral(" on ") + table : QString()));
}

QString TestDatabase::joined(const QString &sql, const QString &columns, const QString &rows)
{
    QSqlQuery q;
    if (!run(q, sql))
        return QStringLiteral("<error>");
    QStringList out;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                values << QString();
            else if (v.typeId() == QMetaType::Double) {
                const double d = v.toDouble();
                values << (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15 ? QString::number(d, 'f', 1)
                                                                                          : QString::number(d, 'g', 15));
            } else
                values << v.toString();
        }
        out << values.join(columns);
    }
    return out.join(rows);
}

QString TestDatabase::scalar(const QString &sql)
{
    QSqlQuery q;
    if (!run(q, sql) || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).toString();
}

QString scalarIn(const QString &file, const QString &sql)
{
    QString out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                out = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return out;
}
