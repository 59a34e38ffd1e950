#include "pgcluster.h"

#include "tdemodm.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

} // namespace

PgCluster::PgCluster(const QString &keptFolder)
{
    if (keptFolder.isEmpty()) {
        m_temporary = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/quvo-pg-XXXXXX"));
        m_path = m_temporary->path();
    } else {
        m_path = keptFolder;
        m_existed = QFile::exists(keptFolder + QStringLiteral("/data/PG_VERSION"));
        QDir().mkpath(keptFolder);
    }
    for (const char *version : { "17", "16", "15" }) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(QLatin1String(version));
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            m_bin = bin;
        if (!m_bin.isEmpty())
            break;
    }
}

PgCluster::~PgCluster()
{
    if (m_started)
        run(QStringLiteral("pg_ctl"),
            { QStringLiteral("-D"), QDir(m_path).filePath(QStringLiteral("data")), QStringLiteral("-m"),
                m_temporary ? QStringLiteral("immediate") : QStringLiteral("fast"),
                QStringLiteral("stop") },
            nullptr);
}

bool PgCluster::run(const QString &program, const QStringList &args, QString *why)
{
    QProcess p;
    const QString path = m_bin + QLatin1Char('/') + program;
    if (::geteuid() == 0)
        p.start(QStringLiteral("setpriv"),
            QStringList {
                QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), path }
                + args);
    else
        p.start(path, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (why)
            *why = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
        return false;
    }
    return true;
}

bool PgCluster::start(QString *why, bool durable)
{
    if (m_bin.isEmpty()) {
        *why = QStringLiteral("PostgreSQL's server programs are not installed (postgresql-15)");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *why = QStringLiteral("Qt's QPSQL driver is not installed (libqt6sql6-psql)");
        return false;
    }
    // The folder belongs to the user the server runs as; only it can enter.
    ::chmod(QFile::encodeName(m_path).constData(), 0700);
    if (::geteuid() == 0 && ::chown(QFile::encodeName(m_path).constData(), kNobody, kNobody) != 0) {
        *why = QStringLiteral("cannot hand the cluster folder to nobody");
        return false;
    }
    const QString data = QDir(m_path).filePath(QStringLiteral("data"));
    if (!m_existed
        && !run(QStringLiteral("initdb"),
            { QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("quvo"), QStringLiteral("--auth=trust"),
                QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync") },
            why))
        return false;
    // A kept cluster may still be running from an earlier run.
    const bool running
        = m_existed && run(QStringLiteral("pg_ctl"), { QStringLiteral("-D"), data, QStringLiteral("status") }, nullptr);
    QString options = QStringLiteral("-k %1 -c listen_addresses='' -c max_connections=40").arg(m_path);
    if (durable)
        options += QStringLiteral(" -c shared_buffers=512MB -c max_wal_size=4GB");
    else
        options += QStringLiteral(" -c fsync=off");
    if (!running
        && !run(QStringLiteral("pg_ctl"),
            { QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                QDir(m_path).filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("start") },
            why))
        return false;
    m_started = true;
    // Root reaches the socket in a folder only nobody may enter: open it up.
    ::chmod(QFile::encodeName(m_path).constData(), 0711);
    qputenv("PGSERVICEFILE", QFile::encodeName(QDir(m_path).filePath(QStringLiteral("pg_service.conf"))));
    return true;
}

bool PgCluster::admin(const QStringList &statements, QString *why)
{
    const QString connection = QStringLiteral("pgcluster-admin");
    bool ok = true;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        admin.setHostName(m_path);
        admin.setDatabaseName(QStringLiteral("postgres"));
        admin.setUserName(QStringLiteral("quvo"));
        ok = admin.open();
        QSqlQuery q(admin);
        ok = ok && q.exec(QStringLiteral("SET client_min_messages = warning"));
        for (const QString &sql : statements)
            ok = ok && q.exec(sql);
        if (!ok && why)
            *why = admin.lastError().text() + q.lastError().text();
        q = QSqlQuery();
        admin.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

bool PgCluster::createDatabase(const QString &name, QString *why, const QString &from)
{
    const bool ok = admin({ QStringLiteral("drop database if exists %1 with (force)").arg(name),
                              QStringLiteral("create database %1 template %2 encoding 'UTF8'").arg(name, from) },
        why);
    // The service of that name, added to the file libpq reads.
    QFile services(QDir(m_path).filePath(QStringLiteral("pg_service.conf")));
    if (ok && services.open(QIODevice::Append)) {
        services.write(QStringLiteral("[%1]\nhost=%2\ndbname=%1\nuser=quvo\n").arg(name, m_path).toUtf8());
        services.close();
    }
    return ok;
}

void PgCluster::dropDatabase(const QString &name)
{
    admin({ QStringLiteral("drop database if exists %1 with (force)").arg(name) }, nullptr);
}

ServerSettings PgCluster::server(const QString &name) const
{
    ServerSettings s;
    s.service = name;
    return s;
}
