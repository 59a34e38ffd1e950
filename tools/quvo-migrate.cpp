// quvo-migrate FILE SERVICE
// Copies a one-computer database file into an empty PostgreSQL database named
// by a libpq service, checked table by table before it is committed.
#include "connection.h"
#include "migrate.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

// The share of rows copied on stderr, a line every tenth: a move of years takes minutes.
class PercentOnStderr : public Progress {
public:
    void setRange(qint64 maximum) override { m_maximum = maximum; }
    void setValue(qint64 value) override
    {
        const int tenth = m_maximum <= 0 ? 10 : static_cast<int>(value * 10 / m_maximum);
        if (tenth > m_shown) {
            m_shown = tenth;
            std::fprintf(stderr, "quvo-migrate: %d%%\n", tenth * 10);
        }
    }

private:
    qint64 m_maximum = 0;
    int m_shown = 0;
};

} // namespace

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
    PercentOnStderr progress;
    if (!migrateToServer(args.at(1), server, &report, &error, progress)) {
        std::fprintf(stderr, "quvo-migrate: %s\n", qPrintable(error));
        return 1;
    }
    std::printf(
        "%squvo-migrate: %s copied into service %s\n", qPrintable(report), qPrintable(args.at(1)), qPrintable(server.service));
    return 0;
}
