// quvo-migrate FILE SERVICE
// Copies a one-computer database file into an empty PostgreSQL database named
// by a libpq service, checked table by table before it is committed.
#include "migrate.h"
#include "connection.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: quvo-migrate vidOzer.mdb SERVICE\n");
        return 2;
    }
    ServerSettings server;
    server.service = args.at(2);
    QString report;
    QString error;
    if (!migrateToServer(args.at(1), server, &report, &error)) {
        std::fprintf(stderr, "quvo-migrate: %s\n", qPrintable(error));
        return 1;
    }
    std::printf(
        "%squvo-migrate: %s copied into service %s\n", qPrintable(report), qPrintable(args.at(1)), qPrintable(server.service));
    return 0;
}
