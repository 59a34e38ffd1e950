#pragma once

#include <QString>
#include <QTemporaryDir>

struct ServerSettings;

// A private PostgreSQL cluster for one test program: initdb into a temporary
// folder, listening on a Unix socket in that folder only, run as an ordinary
// user (nobody when the tests run as root), stopped and removed at the end.
// A pg_service.conf entry "quvotest" (PGSERVICEFILE) names its database quvo.
class PgCluster {
public:
    PgCluster();
    ~PgCluster();
    // False, with the reason, when the server's programs are not installed or
    // the cluster does not start.
    bool start(QString *why);
    // A fresh empty database; the service `name` points at it.
    bool createDatabase(const QString &name, QString *why);
    ServerSettings server(const QString &name) const;
    QString socketDir() const { return m_dir.path(); }

private:
    bool run(const QString &program, const QStringList &args, QString *why);

    QTemporaryDir m_dir;
    QString m_bin;
    bool m_started = false;
};
