// quvo-newdb FILE [--password P]
// quvo-newdb --postgres SERVICE [--password P]
// Makes a new database with the schema and the super user "005": an SQLite
// file, or the tables of an empty PostgreSQL database named by a libpq service.
#include "newdatabase.h"
#include "connection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes a new Quvo database with the super user 005."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the database file to create"));
    QCommandLineOption password(QStringLiteral("password"), QStringLiteral("password of the super user 005"), QStringLiteral("P"),
        QStringLiteral("1234"));
    parser.addOption(password);
    QCommandLineOption postgres(QStringLiteral("postgres"),
        QStringLiteral("an empty PostgreSQL database, by its pg_service.conf name"), QStringLiteral("SERVICE"));
    parser.addOption(postgres);
    parser.process(app);
    if (parser.isSet(postgres)) {
        ServerSettings server;
        server.service = parser.value(postgres);
        QString error;
        if (!createServerDatabase(server, parser.value(password), &error)) {
            std::fprintf(stderr, "quvo-newdb: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("quvo-newdb: service %s filled\n", qPrintable(server.service));
        return 0;
    }
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    QString error;
    if (!createNewDatabase(parser.positionalArguments().first(), parser.value(password), &error)) {
        std::fprintf(stderr, "quvo-newdb: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("quvo-newdb: %s created\n", qPrintable(parser.positionalArguments().first()));
    return 0;
}
