#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

struct ServerSettings;

// A private PostgreSQL cluster for one test program: initdb into a temporary
// folder, listening on a Unix socket in that folder only, run as an ordinary
// user (nobody when the tests run as root), stopped and removed at the end.
// Each database made gets a pg_service.conf entry of its name (PGSERVICEFILE).
//
// With a `keptFolder` (the benchmarks' ten-year data) the cluster lives there
// and stays after the end: the next start finds it made.
class PgCluster {
public:
    explicit PgCluster(const QString &keptFolder = QString());
    ~PgCluster();
    // False, with the reason, when the server's programs are not installed or
    // the cluster does not start. A test cluster skips fsync; a `durable` one
    // writes as a shop's server does.
    bool start(QString *why, bool durable = false);
    // The folder was made by an earlier run.
    bool existed() const { return m_existed; }
    // A fresh database, empty or a copy of `from`; the service `name` points at it.
    bool createDatabase(const QString &name, QString *why, const QString &from = QStringLiteral("template0"));
    // Gone, whoever is still connected to it.
    void dropDatabase(const QString &name);
    ServerSettings server(const QString &name) const;
    QString socketDir() const { return m_path; }

private:
    bool run(const QString &program, const QStringList &args, QString *why);
    // Runs statements on the cluster's maintenance database.
    bool admin(const QStringList &statements, QString *why);

    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_path;
    QString m_bin;
    bool m_started = false;
    bool m_existed = false;
};
