// Several workstations on one PostgreSQL server, over the ten-year data:
//  - saves of 200-line outbound bills from 1, 2 and 8 workstations at once
//    (each its own process and connection, as in a shop), bills per second,
//    beside the same saves on one computer's SQLite file;
//  - the detail and summary page queries on the server, beside the same SQL
//    through psql on the same server, and their ratio.
// Figures only, never a failure: `make bench-server`.
//
// The server's copy of the data is made once with quvo-migrate into a cluster
// kept in /tmp (the first run takes minutes); the cluster writes durably
// (fsync on), as a shop's server does.
#include "benchdata.h"
#include "billentrypage.h"
#include "billsummarypage.h"
#include "detailquerypage.h"
#include "migrate.h"
#include "numbering.h"
#include "pgcluster.h"
#include "printjobs.h"
#include "progress.h"
#include "prompter.h"
#include "savedbills.h"
#include "sqldialect.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

const QString kService = QStringLiteral("quvobench");
// The benchmark's bills are dated before the data and made out to a party the
// page queries do not look for, so they never change what is measured; each
// run removes the last run's.
const QString kBillDate = QStringLiteral("2000-01-01");
const int kBillsPerWorkstation = 12;

BillHeader header(const QString &djh)
{
    BillHeader h;
    h.date = kBillDate;
    h.billNumber = djh;
    h.party = QStringLiteral("仁和诊所");
    h.paid = QStringLiteral("100");
    h.outbound = true;
    return h;
}

// Saves `bills` bills, each under the next number as the entry page takes
// it; the seconds of each save, or nothing when a save failed.
QList<double> saveBills(TDemoDM &dm, const QString &iniFolder, int bills, int share)
{
    TGlobal global(QDir(iniFolder).filePath(QStringLiteral("bench.ini")));
    YesPrompter quiet;
    SavedBills saved(dm, global, quiet);
    QList<double> seconds;
    for (int i = 0; i < bills; ++i) {
        // The workstation's own share of the catalogue: workstations mostly sell
        // different batches.
        BenchData::draft200(dm, Numbering::nextBillNumber(dm), QStringLiteral("仁和诊所"), kBillDate, share);
        QElapsedTimer timer;
        timer.start();
        if (!saved.save(header(dm.statement(QStringLiteral("select djh from x_djmxlsb")).scalar().toString())))
            return {};
        seconds << static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    return seconds;
}

// The 99th percentile of save times, in milliseconds.
double percentile99(QList<double> seconds)
{
    if (seconds.isEmpty())
        return -1;
    std::sort(seconds.begin(), seconds.end());
    const qsizetype at = std::min<qsizetype>(seconds.size() - 1, qsizetype(std::ceil(seconds.size() * 0.99)) - 1);
    return seconds.at(at) * 1000;
}

struct SaveFigures {
    double billsPerSecond = -1;
    double p99ms = -1;
};

// One workstation: connects, says "ready", waits for "go", saves its bills.
int worker(const QString &service, const QString &workstation, int bills, int share)
{
    ServerSettings server;
    server.service = service;
    server.workstation = workstation;
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(server);
    if (!dm.reopen()) {
        std::fprintf(stderr, "%s\n", qPrintable(dm.stateMessage()));
        return 1;
    }
    QTemporaryDir ini;
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    const QList<double> seconds = saveBills(dm, ini.path(), bills, share);
    for (double s : seconds)
        std::printf("%f\n", s);
    return seconds.size() == bills ? 0 : 1;
}

// `workstations` workers saving at once: bills per second over the wall time
// from "go" to the last one done, and the 99th percentile of one save.
SaveFigures concurrentSaves(int workstations)
{
    QList<QProcess *> workers;
    for (int w = 0; w < workstations; ++w) {
        auto *p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--worker"), kService, QStringLiteral("bench%1").arg(w), QString::number(kBillsPerWorkstation),
                QString::number(7 + w) });
        workers << p;
    }
    bool ready = true;
    for (QProcess *p : workers)
        ready = ready && p->waitForReadyRead(120000) && p->readLine().trimmed() == "ready";
    QElapsedTimer wall;
    wall.start();
    for (QProcess *p : workers)
        p->write("go\n");
    bool ok = ready;
    QList<double> each;
    for (QProcess *p : workers) {
        ok = p->waitForFinished(1800000) && p->exitCode() == 0 && ok;
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty())
                each << line.toDouble();
        }
        delete p;
    }
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    if (!ok)
        return {};
    return { workstations * kBillsPerWorkstation / seconds, percentile99(each) };
}

SaveFigures sqliteSaves()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb"));
    QFile::copy(BenchData::tradeDatabase(), file);
    TDemoDM dm(file);
    dm.reopen();
    dm.statement(QStringLiteral("delete from sqlite_sequence where name='x_djmxlsb'")).run();
    dm.statement(QStringLiteral("insert into sqlite_sequence (name, seq) select 'x_djmxlsb', max(iid) from x_djmxb")).run();
    QElapsedTimer wall;
    wall.start();
    const QList<double> seconds = saveBills(dm, dir.path(), kBillsPerWorkstation, 7);
    if (seconds.size() != kBillsPerWorkstation)
        return {};
    return { kBillsPerWorkstation / (static_cast<double>(wall.nsecsElapsed()) / 1e9), percentile99(seconds) };
}

// A statement with its :name parameters written in as SQL literals, for psql.
QString literal(QString sql, const QList<QPair<QString, QString>> &params)
{
    for (const auto &[name, value] : params) {
        QString quoted = value;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        sql.replace(QRegularExpression(QRegularExpression::escape(name) + QStringLiteral("\\b")),
            QLatin1Char('\'') + quoted + QLatin1Char('\''));
    }
    return SqlDialect::adapt(sql, SqlDialect::Engine::PostgreSQL);
}

// psql's own timing of the statements, run `times` times in one session:
// seconds per round of all of them.
double psqlSeconds(const QStringList &statements, int times)
{
    QString script = QStringLiteral("\\timing on\n\\o /dev/null\n");
    for (int i = 0; i < times; ++i)
        for (const QString &s : statements)
            script += s + QStringLiteral(";\n");
    QProcess psql;
    psql.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-d"), QStringLiteral("service=") + kService });
    psql.write(script.toUtf8());
    psql.closeWriteChannel();
    psql.waitForFinished(1800000);
    const QString out = QString::fromUtf8(psql.readAllStandardOutput());
    static const QRegularExpression time(QStringLiteral("Time: ([0-9.]+) ms"));
    double ms = 0;
    int found = 0;
    for (auto it = time.globalMatch(out); it.hasNext(); ++found)
        ms += it.next().captured(1).toDouble();
    if (found != times * statements.size()) {
        std::fprintf(stderr, "psql: %s%s\n", qPrintable(out), psql.readAllStandardError().constData());
        return -1;
    }
    return ms / 1000 / times;
}

struct PageCase {
    const char *name;
    std::function<void()> action;
    QStringList sql;
    NamedQuery *list; // the grid's query, for its row count
};

void pageQueries(TDemoDM &dm)
{
    const int times = 5;
    QTemporaryDir dir;
    TGlobal global(QDir(dir.path()).filePath(QStringLiteral("bench.ini")));
    YesPrompter quiet;
    PrintJobs jobs(dm, global, quiet);
    BillEntryPage entry(dm, global, quiet);
    DetailQueryPage detail(dm, quiet, entry, jobs, [] {});
    detail.prepareAfterLogin();
    BillSummaryPage summary(dm, quiet);
    summary.prepareAfterLogin();
    const QString from = TextConv::dateText(QDate::currentDate().addDays(-30));
    const QString to = TextConv::dateText(QDate::currentDate());

    const QString lineWhere = QStringLiteral(" where (khmc like :khmc or khzjh like :khzjh ) and drq>= :rq0 and drq<= :rq1 ");
    const QString lineWhereAllDates = QStringLiteral(" where (khmc like :khmc or khzjh like :khzjh ) ");
    const QString billWhere
        = QStringLiteral(" where (khmc like :khmc or khzjh like :khzjh )  and drq>= :rq0  and drq<= :rq1  and djlx= :djlx ");
    const QList<QPair<QString, QString>> recent = { { QStringLiteral(":khmc"), QStringLiteral("%") },
        { QStringLiteral(":khzjh"), QStringLiteral("%") }, { QStringLiteral(":rq0"), from }, { QStringLiteral(":rq1"), to },
        { QStringLiteral(":djlx"), QStringLiteral("出库单") } };
    const QList<QPair<QString, QString>> party
        = { { QStringLiteral(":khmc"), QStringLiteral("kj%") }, { QStringLiteral(":khzjh"), QStringLiteral("kj%") } };

    QList<PageCase> cases;
    cases.append({ "detail, last 30 days",
        [&] {
            detail.findChild<QLineEdit *>(QStringLiteral("Edit1"))->clear();
            detail.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(from);
            detail.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(to);
            detail.query();
        },
        { literal(QStringLiteral("select * from x_djmxb") + lineWhere + QStringLiteral(" order by djh "), recent),
            literal(QStringLiteral("select sum(sl) as expr1001,sum(je) as expr1002 from x_djmxb") + lineWhere, recent) },
        dm.qdjcx });
    cases.append({ "detail, party initials kj, all dates",
        [&] {
            detail.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("kj"));
            detail.findChild<QLineEdit *>(QStringLiteral("Edit4"))->clear();
            detail.findChild<QLineEdit *>(QStringLiteral("Edit5"))->clear();
            detail.query();
        },
        { literal(QStringLiteral("select * from x_djmxb") + lineWhereAllDates + QStringLiteral(" order by djh "), party),
            literal(QStringLiteral("select sum(sl) as expr1001,sum(je) as expr1002 from x_djmxb") + lineWhereAllDates, party) },
        dm.qdjcx });
    cases.append({ "summary, last 30 days", [&] { summary.query(); },
        { literal(QStringLiteral("select * from x_djhzb") + billWhere + QStringLiteral(" order by djh "), recent),
            literal(QStringLiteral("select sum(zsl) as expr1001,sum(zje) as expr1002 from x_djhzb") + billWhere, recent) },
        dm.qdjhz });

    std::printf("\n%-40s %12s %12s %8s %10s\n", "page query on the server", "page ms", "psql ms", "ratio", "rows");
    for (PageCase &c : cases) {
        c.action(); // warm, as the second press of a button is
        double page = 0;
        for (int i = 0; i < times; ++i) {
            QElapsedTimer timer;
            timer.start();
            c.action();
            page += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        }
        page /= times;
        const double psql = psqlSeconds(c.sql, times);
        std::printf(
            "%-40s %12.1f %12.1f %8.2f %10d\n", c.name, page * 1000, psql * 1000, psql > 0 ? page / psql : -1, c.list->count());
    }
}

// The move of the ten-year file onto the server as quvo-migrate makes it, with
// the longest time between two reports of its progress: the tool has no event
// loop, so that is the longest its display stands still.
class ReportGaps : public Progress {
public:
    ReportGaps() { m_clock.start(); }
    void setRange(qint64 maximum) override { m_maximum = maximum; }
    void setValue(qint64 value) override
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        m_value = value;
    }
    qint64 longestMs() { return std::max(m_longest, m_clock.elapsed() - m_last); }
    qint64 m_maximum = 0;
    qint64 m_value = 0;

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

bool migrateMeasured(PgCluster &cluster, const QString &service, QString *why)
{
    QString report;
    ReportGaps progress;
    QElapsedTimer timer;
    timer.start();
    if (!cluster.createDatabase(service, why)
        || !migrateToServer(BenchData::tradeDatabase(), cluster.server(service), &report, why, progress))
        return false;
    std::printf("%-40s %12.1f s, rows %lld of %lld, longest between two progress reports %lld ms\n",
        "moving the data to the server", static_cast<double>(timer.nsecsElapsed()) / 1e9, progress.m_value, progress.m_maximum,
        progress.longestMs());
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args.at(1) == QLatin1String("--worker"))
        return worker(args.at(2), args.at(3), args.at(4).toInt(), args.at(5).toInt());

    PgCluster cluster(QStringLiteral("/tmp/quvo-bench-pg-v4"));
    QString why;
    if (!cluster.start(&why, true)) {
        std::fprintf(stderr, "no PostgreSQL cluster: %s\n", qPrintable(why));
        return 0;
    }
    if (!cluster.existed()) {
        std::printf("moving the ten-year data onto the server (once; minutes)...\n");
        std::fflush(stdout);
        if (!migrateMeasured(cluster, kService, &why)) {
            std::fprintf(stderr, "cannot move the data: %s\n", qPrintable(why));
            return 0;
        }
    } else if (args.contains(QLatin1String("--migrate"))) {
        // The move measured again, into a database of its own.
        const QString again = QStringLiteral("quvomigrate");
        cluster.dropDatabase(again);
        if (!migrateMeasured(cluster, again, &why))
            std::fprintf(stderr, "cannot move the data: %s\n", qPrintable(why));
        cluster.dropDatabase(again);
    }

    std::printf("%-40s %12s %12s\n", "200-line outbound bills", "bills/s", "p99 save ms");
    const SaveFigures file = sqliteSaves();
    std::printf("%-40s %12.2f %12.1f\n", "SQLite, one computer", file.billsPerSecond, file.p99ms);

    ServerSettings server = cluster.server(kService);
    server.workstation = QStringLiteral("benchpages");
    TDemoDM dm(QStringLiteral("unused.mdb"));
    dm.useServer(server);
    if (!dm.reopen()) {
        std::fprintf(stderr, "%s\n", qPrintable(dm.stateMessage()));
        return 0;
    }
    // The last run's bills gone, and stock enough for this run's sales: the
    // saves check it (the stock check is on).
    for (const char *sql : { "delete from x_hkb where qkdh in (select djh from x_djhzb where drq = :drq)",
             "delete from x_djmxb where drq = :drq", "delete from x_djhzb where drq = :drq" })
        dm.statement(QLatin1String(sql)).bind(QStringLiteral("drq"), kBillDate).run();
    dm.statement(QStringLiteral("update x_jxcb set sl = 1000000 where sl < 1000000")).run();
    double single = -1;
    for (int workstations : { 1, 2, 8 }) {
        const SaveFigures f = concurrentSaves(workstations);
        if (workstations == 1)
            single = f.p99ms;
        std::printf("%-40s %12.2f %12.1f  (p99 %.2f× one workstation's)\n",
            qPrintable(QStringLiteral("PostgreSQL, %1 workstation(s) at once").arg(workstations)), f.billsPerSecond, f.p99ms,
            single > 0 ? f.p99ms / single : -1);
    }
    pageQueries(dm);
    return 0;
}
