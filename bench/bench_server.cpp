// Several workstations on one PostgreSQL server, over the ten-year data:
//  - saves of 200-line outbound bills from 1, 2 and 8 workstations at once
//    (each its own process and connection, as in a shop), bills per second,
//    beside the same saves on one computer's SQLite file;
//  - one workstation's save through a loopback TCP proxy: its round trips and
//    statements, where its time goes, and its time when the proxy holds each
//    message 1 ms (a shop's network);
//  - the lock waits while 8 save (pg_locks sampled every 20 ms);
//  - the SQLite saves beside the same SQL through the sqlite3 C API;
//  - the detail and summary page queries on the server, beside the same SQL
//    through psql on the same server, and their ratio; the plan of the party
//    initials query, on the server and on a file;
//  - every figure beside its goal.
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
#include "wireproxy.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <numeric>
#include <sqlite3.h>
#include <string>
#include <thread>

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
        saved.forgetOrigin(); // the next bill is a new one, as the entry page starts it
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
    double busyPercent = -1; // of all the machine's processors while they saved
};

// The machine's processor time so far (Linux): busy and all, in ticks.
std::pair<long long, long long> processorTicks()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return { 0, 0 };
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    long long busy = 0, all = 0;
    for (qsizetype i = 1; i < fields.size() && i <= 8; ++i) {
        const long long ticks = fields.at(i).toLongLong();
        all += ticks;
        if (i != 4 && i != 5) // idle and waiting for the disk
            busy += ticks;
    }
    return { busy, all };
}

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
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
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

// The sessions waiting for a lock, sampled every 20 ms while workstations save:
// what they wait for (an advisory lock of a bill number or task, a row's
// transaction, a relation) and how many wait at once.
class LockSampler {
public:
    explicit LockSampler(const ServerSettings &server)
    {
        m_thread = std::thread([this, server] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("locksampler"));
                server.applyTo(db);
                if (db.open()) {
                    QSqlQuery q(db);
                    while (!m_stop) {
                        ++m_samples;
                        int waiting = 0;
                        q.exec(QStringLiteral(
                            "select l.locktype || ' ' || l.mode || case when l.locktype = 'advisory' then case "
                            "when l.objsubid = 1 then ' (bill number)' else ' (task)' end when l.relation is not null "
                            "then ' on ' || l.relation::regclass::text else '' end, count(*) from pg_locks l "
                            "where not l.granted group by 1"));
                        while (q.next()) {
                            m_waits[q.value(0).toString()] += q.value(1).toInt();
                            waiting += q.value(1).toInt();
                        }
                        if (waiting > 0)
                            ++m_samplesWithWaits;
                        m_waitingSum += waiting;
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("locksampler"));
        });
    }
    void stopAndPrint()
    {
        m_stop = true;
        m_thread.join();
        if (m_samples == 0)
            return;
        std::printf("  lock waits while they saved: %d samples, %.0f%% with a session waiting, %.2f sessions waiting on "
                    "average\n",
            m_samples, 100.0 * m_samplesWithWaits / m_samples, double(m_waitingSum) / m_samples);
        for (auto it = m_waits.cbegin(); it != m_waits.cend(); ++it)
            std::printf("    %-60s %.2f waiting on average\n", qPrintable(it.key()), double(it.value()) / m_samples);
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    int m_samples = 0, m_samplesWithWaits = 0;
    long long m_waitingSum = 0;
    QMap<QString, long long> m_waits;
};

// `workstations` workers saving at once: bills per second over the wall time
// from "go" to the last one done, and the 99th percentile of one save.
SaveFigures concurrentSaves(int workstations, const ServerSettings *sampleLocks = nullptr)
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
    std::unique_ptr<LockSampler> sampler(sampleLocks ? new LockSampler(*sampleLocks) : nullptr);
    const auto ticksBefore = processorTicks();
    QElapsedTimer wall;
    wall.start();
    // Written out to every one before waiting for any: QProcess sends what is
    // written only while it waits on that process, and waiting for the first
    // to finish would hold back the others' "go" until it had.
    for (QProcess *p : workers)
        p->write("go\n");
    for (QProcess *p : workers)
        p->waitForBytesWritten(10000);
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
    if (sampler)
        sampler->stopAndPrint();
    if (!ok)
        return {};
    const auto ticksAfter = processorTicks();
    const long long all = ticksAfter.second - ticksBefore.second;
    return { workstations * kBillsPerWorkstation / seconds, percentile99(each),
        all > 0 ? 100.0 * double(ticksAfter.first - ticksBefore.first) / double(all) : -1 };
}

// The figures beside their goals, printed at the end.
struct Figures {
    double sqliteBillsPerSecond = -1, sqliteP99 = -1, sqliteRawSeconds = -1, sqliteQtSeconds = -1;
    double one = -1, two = -1, eight = -1, oneP99 = -1, eightP99 = -1;
    double roundTrips = -1, statements = -1, msSocket = -1, msDelayed = -1;
    double partyServerMs = -1, partyFileMs = -1;
};
Figures g_figures;

// Every statement SQLite runs on a connection, with its bound values written
// in (sqlite3_expanded_sql), to run the same SQL again through the C API.
int traceStatement(unsigned type, void *context, void *statement, void *)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
    if (sql && std::strncmp(sql, "--", 2) != 0)
        static_cast<QStringList *>(context)->append(QString::fromUtf8(sql));
    sqlite3_free(sql);
    return 0;
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(handle.constData())
                                                                           : nullptr;
}

// The traced statements run again on a copy of the file as it was before
// them; seconds spent in the ranges [from, to) only.
double replaySeconds(const QString &file, const QStringList &sql, const QList<std::pair<int, int>> &ranges)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK)
        return -1;
    sqlite3_exec(db, "PRAGMA busy_timeout = 3000; PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    double timed = 0;
    int at = 0;
    for (const auto &[from, to] : ranges) {
        for (; at < to; ++at) {
            QElapsedTimer timer;
            timer.start();
            sqlite3_stmt *st = nullptr;
            const QByteArray text = sql.at(at).toUtf8();
            if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
                std::fprintf(stderr, "replay: %s: %s\n", sqlite3_errmsg(db), text.left(200).constData());
                sqlite3_close(db);
                return -1;
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_finalize(st);
            if (at >= from)
                timed += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        }
    }
    sqlite3_close(db);
    return timed;
}

SaveFigures sqliteSaves()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb"));
    QFile::copy(BenchData::tradeDatabase(), file);
    TDemoDM dm(file);
    dm.reopen();
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    dm.statement(QStringLiteral("delete from sqlite_sequence where name='x_djmxlsb'")).run();
    dm.statement(QStringLiteral("insert into sqlite_sequence (name, seq) select 'x_djmxlsb', max(iid) from x_djmxb")).run();
    // The file as it stands before the saves, for the same SQL through the C API.
    const QString before = QDir(dir.path()).filePath(QStringLiteral("before.mdb"));
    dm.statement(QStringLiteral("vacuum into :file")).bind(QStringLiteral("file"), before).run();
    QStringList traced;
    QList<std::pair<int, int>> saves;
    sqlite3 *handle = handleOf(dm.db());
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &traceStatement, &traced);
    TGlobal global(QDir(dir.path()).filePath(QStringLiteral("bench.ini")));
    YesPrompter quiet;
    SavedBills saved(dm, global, quiet);
    QList<double> seconds;
    double total = 0;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < kBillsPerWorkstation; ++i) {
        BenchData::draft200(dm, Numbering::nextBillNumber(dm), QStringLiteral("仁和诊所"), kBillDate, 7);
        const QString number = dm.statement(QStringLiteral("select djh from x_djmxlsb")).scalar().toString();
        const int from = int(traced.size());
        QElapsedTimer timer;
        timer.start();
        if (!saved.save(header(number)))
            return {};
        seconds << static_cast<double>(timer.nsecsElapsed()) / 1e9;
        saved.forgetOrigin();
        total += seconds.last();
        saves.append({ from, int(traced.size()) });
    }
    const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    g_figures.sqliteQtSeconds = total / kBillsPerWorkstation;
    const double raw = replaySeconds(before, traced, saves);
    g_figures.sqliteRawSeconds = raw > 0 ? raw / kBillsPerWorkstation : -1;
    int statements = 0;
    for (const auto &[from, to] : saves)
        statements += to - from;
    std::printf("%-40s %12.1f statements a save; the same SQL through the sqlite3 C API %.1f ms a save, Qt's %.1f ms, "
                "ratio %.2f\n",
        "SQLite, one computer", double(statements) / kBillsPerWorkstation, g_figures.sqliteRawSeconds * 1000,
        g_figures.sqliteQtSeconds * 1000, raw > 0 ? g_figures.sqliteQtSeconds / g_figures.sqliteRawSeconds : -1);
    return { kBillsPerWorkstation / wallSeconds, percentile99(seconds) };
}

// One workstation in this process saving through the proxy: round trips and
// statements of one save, its time, and where the time goes.
void proxiedSaves(const PgCluster &cluster, int delayMicroseconds, int bills, bool printSteps)
{
    WireProxy proxy(QDir(cluster.socketDir()).filePath(QStringLiteral(".s.PGSQL.5432")), delayMicroseconds);
    ServerSettings server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = QString::number(proxy.port());
    server.database = kService;
    server.user = QStringLiteral("quvo");
    server.workstation = QStringLiteral("benchwire");
    double ms = 0;
    WireProxy::Counts total;
    QHash<QString, double> steps;
    {
        TDemoDM dm(QStringLiteral("unused.mdb"));
        dm.useServer(server);
        if (!dm.reopen()) {
            std::fprintf(stderr, "through the proxy: %s\n", qPrintable(dm.stateMessage()));
            return;
        }
        dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        QTemporaryDir ini;
        TGlobal global(QDir(ini.path()).filePath(QStringLiteral("bench.ini")));
        YesPrompter quiet;
        SavedBills saved(dm, global, quiet);
        for (int i = 0; i < bills; ++i) {
            BenchData::draft200(dm, Numbering::nextBillNumber(dm), QStringLiteral("仁和诊所"), kBillDate, 5);
            const QString number = dm.statement(QStringLiteral("select djh from x_djmxlsb")).scalar().toString();
            proxy.reset();
            QElapsedTimer timer;
            timer.start();
            if (!saved.save(header(number)))
                return;
            saved.forgetOrigin();
            ms += static_cast<double>(timer.nsecsElapsed()) / 1e6;
            const WireProxy::Counts c = proxy.counts();
            total.roundTrips += c.roundTrips;
            total.statements += c.statements;
            const QHash<QString, double> t = proxy.timeByStatement();
            for (auto it = t.cbegin(); it != t.cend(); ++it)
                steps[it.key()] += it.value();
        }
    }
    ms /= bills;
    const double trips = double(total.roundTrips) / bills;
    const double statements = double(total.statements) / bills;
    if (delayMicroseconds == 0) {
        g_figures.roundTrips = trips;
        g_figures.statements = statements;
        g_figures.msSocket = ms;
    } else {
        g_figures.msDelayed = ms;
    }
    std::printf("%-40s %12.1f %12.1f %12.1f\n",
        qPrintable(QStringLiteral("1 workstation, %1 ms a round trip").arg(delayMicroseconds / 1000.0)), ms, trips, statements);
    if (!printSteps)
        return;
    QList<std::pair<double, QString>> sorted;
    for (auto it = steps.cbegin(); it != steps.cend(); ++it)
        sorted.append({ it.value() / bills, it.key() });
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::printf("  where a save's time on the server goes (ms per save, statement until its answer):\n");
    for (qsizetype i = 0; i < std::min<qsizetype>(14, sorted.size()); ++i)
        std::printf("    %8.2f  %s\n", sorted.at(i).first * 1000, qPrintable(sorted.at(i).second));
}

// A statement with its :name parameters written in as SQL literals, for psql:
// by the program's one literal writer, as the page sends it.
QString literal(QString sql, const QList<QPair<QString, QString>> &params)
{
    // Adapted first, as the program's statements are: then the parameters.
    sql = SqlDialect::adapt(sql, SqlDialect::Engine::PostgreSQL);
    BoundValues values;
    for (const auto &[name, value] : params)
        bindValue(values, name, value);
    return withLiterals(sql, values, *QSqlDatabase::database(TDemoDM::kConnectionName, false).driver());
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
        if (QLatin1String(c.name).contains(QLatin1String("initials")))
            g_figures.partyServerMs = page * 1000;
    }
    // The party initials query as the page writes it, other readings and all.
    cases[1].action();
    const QString pageSql = literal(dm.qdjcx->sql(),
        { { QStringLiteral(":khmc"), QStringLiteral("kj%") }, { QStringLiteral(":khzjh_dy"), QStringLiteral("kj%") },
            { QStringLiteral(":khzjh"), QStringLiteral("kj%") } });
    QProcess psql;
    psql.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("service=") + kService,
            QStringLiteral("-c"), QStringLiteral("explain (analyze, buffers) ") + pageSql });
    psql.waitForFinished(600000);
    std::printf("\nthe party initials query of the detail page, all dates, on the server:\n%s\n%s\n", qPrintable(pageSql),
        psql.readAllStandardOutput().constData());
}

// The same query of the detail page on one computer's file.
void partyInitialsOnAFile()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb"));
    QFile::copy(BenchData::tradeDatabase(), file);
    TDemoDM dm(file);
    dm.reopen();
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    TGlobal global(QDir(dir.path()).filePath(QStringLiteral("bench.ini")));
    YesPrompter quiet;
    PrintJobs jobs(dm, global, quiet);
    BillEntryPage entry(dm, global, quiet);
    DetailQueryPage detail(dm, quiet, entry, jobs, [] {});
    detail.prepareAfterLogin();
    detail.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("kj"));
    detail.findChild<QLineEdit *>(QStringLiteral("Edit4"))->clear();
    detail.findChild<QLineEdit *>(QStringLiteral("Edit5"))->clear();
    detail.query();
    const int times = 5;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < times; ++i)
        detail.query();
    g_figures.partyFileMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / times;
    std::printf("%-40s %12.1f ms on one computer's file, %d rows; its plan:\n", "detail, party initials kj, all dates",
        g_figures.partyFileMs, dm.qdjcx->count());
    QSqlQuery plan(dm.db());
    QString sql = dm.qdjcx->sql();
    sql.replace(QStringLiteral(":khzjh_dy"), QStringLiteral("'kj%'"))
        .replace(QStringLiteral(":khmc"), QStringLiteral("'kj%'"))
        .replace(QStringLiteral(":khzjh"), QStringLiteral("'kj%'"));
    plan.exec(QStringLiteral("explain query plan ") + sql);
    while (plan.next())
        std::printf("    %s\n", qPrintable(plan.value(3).toString()));
}

void printGoals()
{
    const Figures &f = g_figures;
    const auto line = [](const char *what, double value, const char *unit, const QString &goal, bool met) {
        std::printf("%-46s %10.2f %-8s %-34s %s\n", what, value, unit, qPrintable(goal), met ? "met" : "NOT met");
    };
    std::printf("\n%-46s %10s %-8s %-34s %s\n", "goal", "measured", "", "wanted", "");
    line("one workstation", f.one, "bills/s", QStringLiteral(">= 8"), f.one >= 8);
    line("2 at once, times one", f.two / f.one, "x", QStringLiteral(">= 1.8"), f.two / f.one >= 1.8);
    line("8 at once, times one", f.eight / f.one, "x", QStringLiteral(">= 2"), f.eight / f.one >= 2);
    line("p99 of a save at 8, times one's", f.eightP99 / f.oneP99, "x", QStringLiteral("<= 3"), f.eightP99 / f.oneP99 <= 3);
    line("round trips per 200-line save", f.roundTrips, "", QStringLiteral("<= 20"), f.roundTrips >= 0 && f.roundTrips <= 20);
    line("party initials, all dates, server", f.partyServerMs, "ms", QStringLiteral("< 100"), f.partyServerMs < 100);
    line("party initials, all dates, file", f.partyFileMs, "ms", QStringLiteral("< 100"), f.partyFileMs < 100);
    line("200-line save with 1 ms a round trip", f.msDelayed, "ms", QStringLiteral("< 300"), f.msDelayed > 0 && f.msDelayed < 300);
    line("SQLite bills/s (was 14.38)", f.sqliteBillsPerSecond, "bills/s", QStringLiteral(">= 14.38"),
        f.sqliteBillsPerSecond >= 14.38);
    line("SQLite save, Qt / sqlite3 C API", f.sqliteQtSeconds / f.sqliteRawSeconds, "x", QStringLiteral("(ratio)"), true);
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
    g_figures.sqliteBillsPerSecond = file.billsPerSecond;
    g_figures.sqliteP99 = file.p99ms;
    std::printf("%-40s %12.2f %12.1f\n", "SQLite, one computer", file.billsPerSecond, file.p99ms);

    // One data module at a time: each is the connection "democnn".
    partyInitialsOnAFile();
    ServerSettings server = cluster.server(kService);
    server.workstation = QStringLiteral("benchpages");
    {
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
    }
    const ServerSettings watch = cluster.server(kService);
    // Once unmeasured: the first saves after the clean-up above read the
    // indexes from disk and meet its dead rows, which no later save does.
    concurrentSaves(1);
    double single = -1;
    for (int workstations : { 1, 2, 8 }) {
        const SaveFigures f = concurrentSaves(workstations, workstations == 8 ? &watch : nullptr);
        if (workstations == 1)
            single = f.p99ms;
        (workstations == 1 ? g_figures.one : workstations == 2 ? g_figures.two : g_figures.eight) = f.billsPerSecond;
        if (workstations == 1)
            g_figures.oneP99 = f.p99ms;
        if (workstations == 8)
            g_figures.eightP99 = f.p99ms;
        std::printf("%-40s %12.2f %12.1f  (p99 %.2f× one workstation's; processors %.0f%% busy)\n",
            qPrintable(QStringLiteral("PostgreSQL, %1 workstation(s) at once").arg(workstations)), f.billsPerSecond, f.p99ms,
            single > 0 ? f.p99ms / single : -1, f.busyPercent);
    }
    std::printf("\n%-40s %12s %12s %12s\n", "one save through a loopback TCP proxy", "ms a save", "round trips",
        "statements");
    proxiedSaves(cluster, 0, 6, true);
    proxiedSaves(cluster, 1000, 6, false);
    {
        TDemoDM dm(QStringLiteral("unused.mdb"));
        dm.useServer(server);
        if (!dm.reopen()) {
            std::fprintf(stderr, "%s\n", qPrintable(dm.stateMessage()));
            return 0;
        }
        dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        pageQueries(dm);
    }
    printGoals();
    return 0;
}
