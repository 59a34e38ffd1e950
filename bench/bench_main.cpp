// Benchmarks: figures only, never a failure. `make bench`.
#include "accountstatement.h"
#include "backup.h"
#include "batchtracedialog.h"
#include "benchdata.h"
#include "billentrypage.h"
#include "billsummarypage.h"
#include "clearing.h"
#include "debtpage.h"
#include "detailquerypage.h"
#include "gbkcollation.h"
#include "gridexport.h"
#include "gs1.h"
#include "imports.h"
#include "newdatabase.h"
#include "numbering.h"
#include "operationlog.h"
#include "operatorlogin.h"
#include "passwordhash.h"
#include "pinyin.h"
#include "printjobs.h"
#include "profitpage.h"
#include "programpaths.h"
#include "progresswindow.h"
#include "prompter.h"
#include "salesanalysispage.h"
#include "savedbills.h"
#include "seams.h"
#include "sqlfunctions.h"
#include "stockreportpage.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"
#include "worksheetreader.h"
#include <QProgressDialog>
#include <QTimer>

#include <QAbstractTableModel>
#include <QTableView>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// The longest time the event loop waited while an action ran: a zero timer
// fires on every pass of the loop (the progress window's included), and the
// gaps between its firings, from the action's start to its end, are measured.
class GapMeter {
public:
    // The clock starts before the timer, and m_last is 0, so the first gap runs from construction
    // to the first firing.
    GapMeter()
    {
        // An interval of 0 makes the timer fire on each pass of the event loop; while an action
        // blocks without processing events, no firing happens and the whole stall counts as one
        // gap.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }
    // Milliseconds.
    double stop()
    {
        // A last tick closes the gap that is still open, so a stall that lasts until the end is
        // counted too.
        tick();
        m_timer.stop();
        // Nanoseconds to milliseconds: a longest gap of 148,000,000 ns gives 148.
        return static_cast<double>(m_longest) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        // With firings at 0, 2 and 150 ms the gaps are 2 and 148 ms, and m_longest keeps 148.
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void BM_PinyinInitials10MB(benchmark::State &state)
{
    // The text is built once, outside the timed loop.
    const QByteArray text = BenchData::mixedGbkText(10 * 1024 * 1024);
    for (auto _ : state) {
        QByteArray out = Pinyin::PinyinInitials(text);
        // Keeps the compiler from dropping the conversion whose result is otherwise unused.
        benchmark::DoNotOptimize(out.data());
    }
    // Bytes per iteration times iterations lets the library report throughput.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_PinyinInitials10MB)->Unit(benchmark::kMillisecond);

// Reads `scans` over and over, counting scans per second.
void readScans(benchmark::State &state, const QStringList &scans)
{
    qint64 read = 0;
    for (auto _ : state) {
        for (const QString &scan : scans) {
            Gs1::ElementString e = Gs1::read(scan);
            benchmark::DoNotOptimize(e.batch.data());
        }
        // Counted per full pass over the list.
        read += scans.size();
    }
    // kIsRate divides the count by the elapsed time, which gives scans per second.
    state.counters["scans/s"] = benchmark::Counter(double(read), benchmark::Counter::kIsRate);
}

// Scans as a GS1 DataMatrix on a device's box gives them: GTIN, dates, batch, serial.
void BM_Gs1Scans(benchmark::State &state)
{
    QStringList scans;
    // Batch and serial both carry i, so the 1000 scans are all different.
    for (int i = 0; i < 1000; ++i)
        scans << QStringLiteral("]d2010690123456789211260301172703311") + QStringLiteral("0B") + QString::number(i) + QChar(29)
                + QStringLiteral("21SN") + QString::number(i);
    readScans(state, scans);
}
BENCHMARK(BM_Gs1Scans)->Unit(benchmark::kMillisecond);

// The same values as a GS1 Digital Link QR gives them.
void BM_DigitalLinkScans(benchmark::State &state)
{
    QStringList scans;
    // arg() fills every %1 with the same i: for i = 7 the batch is B7 and the serial SN7.
    for (int i = 0; i < 1000; ++i)
        scans << QStringLiteral("https://udi.example.cn/01/06901234567892/10/B%1/21/SN%1?11=260301&17=270331").arg(i);
    readScans(state, scans);
}
BENCHMARK(BM_DigitalLinkScans)->Unit(benchmark::kMillisecond);

// A private copy of the trade database, opened by a data module.
struct TradeCopy {
    QTemporaryDir dir;
    std::unique_ptr<TDemoDM> dm;
    TradeCopy()
    {
        // Each benchmark writes into its own copy in a temporary folder, so the shared database
        // file is never changed.
        const QString file = QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb"));
        QFile::copy(BenchData::tradeDatabase(), file);
        dm = std::make_unique<TDemoDM>(file);
        dm->reopen();
        // Operations check their operator: the super user, logged in.
        dm->setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        // Deleting first leaves exactly one sequence row for the draft table.
        dm->statement(QStringLiteral("delete from sqlite_sequence where name='x_djmxlsb'")).run();
        // SQLite gives the next AUTOINCREMENT row the stored sequence value plus one, so new draft
        // lines get iids above every iid in x_djmxb.
        dm->statement(QStringLiteral("insert into sqlite_sequence (name, seq) select 'x_djmxlsb', max(iid) from x_djmxb")).run();
    }
};

void BM_NextBillNumber(benchmark::State &state)
{
    TradeCopy trade;
    for (auto _ : state) {
        // Each call runs against the same copy of the database.
        QString n = Numbering::nextBillNumber(*trade.dm);
        benchmark::DoNotOptimize(n.data());
    }
}
BENCHMARK(BM_NextBillNumber)->Unit(benchmark::kMicrosecond);

BillHeader benchHeader(const QString &djh)
{
    BillHeader h;
    h.date = QStringLiteral("2026-12-13");
    h.billNumber = djh;
    h.party = QStringLiteral("康健大药房");
    h.paid = QStringLiteral("100");
    return h;
}

// Each iteration saves a new bill of 200 lines, and only the save is timed.
void BM_SaveBill200(benchmark::State &state)
{
    TradeCopy trade;
    TGlobal global(QDir(trade.dir.path()).filePath(QStringLiteral("bench.ini")));
    YesPrompter yes;
    SavedBills bills(*trade.dm, global, yes);
    int n = 0;
    for (auto _ : state) {
        // Preparing the draft is paused out of the timing.
        state.PauseTiming();
        // A bill number of the date part and n padded to six digits: n = 1 gives 20991231000001,
        // and each iteration's number is new.
        const QString djh = QStringLiteral("20991231%1").arg(++n, 6, 10, QLatin1Char('0'));
        BenchData::draft200(*trade.dm, djh, QStringLiteral("康健大药房"), QStringLiteral("2026-12-13"));
        state.ResumeTiming();
        if (!bills.save(benchHeader(djh))) {
            // SkipWithError marks the run as failed; the break then ends the loop.
            state.SkipWithError("save failed");
            break;
        }
        bills.forgetOrigin(); // the next bill is a new one, as the entry page starts it
    }
}
BENCHMARK(BM_SaveBill200)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ResaveBill200(benchmark::State &state)
{
    TradeCopy trade;
    TGlobal global(QDir(trade.dir.path()).filePath(QStringLiteral("bench.ini")));
    YesPrompter yes;
    SavedBills bills(*trade.dm, global, yes);
    const QString djh = QStringLiteral("20991231000001");
    BenchData::draft200(*trade.dm, djh, QStringLiteral("康健大药房"), QStringLiteral("2026-12-13"));
    // The first save happens before the loop, so every timed save replaces a bill that is already
    // stored.
    bills.save(benchHeader(djh));
    for (auto _ : state) {
        state.PauseTiming();
        // The draft table is emptied and refilled from the stored lines of the same bill, untimed,
        // so each save starts from the same draft.
        trade.dm->statement(QStringLiteral("delete from x_djmxlsb")).run();
        trade.dm->statement(QStringLiteral("insert into x_djmxlsb select * from x_djmxb where djh= :djh"))
            .bind(QStringLiteral("djh"), djh)
            .run();
        state.ResumeTiming();
        if (!bills.save(benchHeader(djh))) {
            state.SkipWithError("re-save failed");
            break;
        }
    }
}
BENCHMARK(BM_ResaveBill200)->Unit(benchmark::kMillisecond)->Iterations(20);

// 65,535 rows × 21 columns of texts, integers and numbers, made on the fly.
class TradeGridModel : public QAbstractTableModel {
public:
    // A valid parent means a request for child rows; returning 0 keeps the model a flat table.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 65535; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 21; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        // The column modulo 3 picks the kind of value: row 4, column 5 gives 5 % 3 = 2 and so 4 ×
        // 1.25 = 5.0.
        switch (index.column() % 3) {
        case 0:
            return QStringLiteral("一次性使用无菌注射器%1").arg(index.row());
        case 1:
            return index.row();
        default:
            return index.row() * 1.25;
        }
    }
    QVariant headerData(int section, Qt::Orientation, int role) const override
    {
        // Headers read 列0 to 列20, and only for the display role.
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("列%1").arg(section)) : QVariant();
    }
};

class FixedSave : public FileDialogs {
public:
    QString name;
    // Returns the preset name instead of asking the user, so the export runs without a dialog.
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return name; }
};

class NoLauncher : public DesktopLauncher {
public:
    // Reports success and opens nothing.
    bool open(const QString &) override { return true; }
};

template <bool Workbook> void BM_Export65535x21(benchmark::State &state)
{
    QTemporaryDir dir;
    TradeGridModel model;
    QTableView view;
    view.setModel(&model);
    FixedSave dialogs;
    NoLauncher launcher;
    YesPrompter yes;
    // The test doubles are installed before the export and removed after the loop, a break
    // included.
    FileDialogs::setInstance(&dialogs);
    DesktopLauncher::setInstance(&launcher);
    int n = 0;
    double gap = 0;
    for (auto _ : state) {
        // A new file each iteration: grid1.xls, grid2.xls and so on, or .xlsx when Workbook is
        // true.
        dialogs.name = QDir(dir.path()).filePath(QStringLiteral("grid%1.%2").arg(++n).arg(Workbook ? "xlsx" : "xls"));
        GapMeter meter;
        const bool ok = Workbook ? GridExport::toWorkbook(&view, yes) : GridExport::toXls(&view, yes);
        // Keeps the longest gap of any iteration.
        gap = std::max(gap, meter.stop());
        if (!ok) {
            state.SkipWithError("export failed");
            break;
        }
    }
    state.counters["gap_ms"] = gap;
    FileDialogs::setInstance(nullptr);
    DesktopLauncher::setInstance(nullptr);
}
BENCHMARK_TEMPLATE(BM_Export65535x21, false)->Name("BM_ExportXls65535x21")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_Export65535x21, true)->Name("BM_ExportXlsx65535x21")->Unit(benchmark::kMillisecond)->Iterations(3);

// The same statement through the sqlite3 C interface: prepared, its text
// parameters bound, up to `rows` rows stepped with every column read. Seconds.
double rawSeconds(sqlite3 *db, const char *sql, const QList<QPair<const char *, QString>> &params, int rows)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *st = nullptr;
    // -1 means the statement did not prepare, for example when it names a collation or function
    // that this connection lacks.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return -1;
    for (const auto &[name, value] : params) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed at the end of
        // each pass. A name that is not in the statement gets index 0, and binding at index 0
        // fails, so one list of values can serve statements that use only some of the names.
        sqlite3_bind_text(
            st, sqlite3_bind_parameter_index(st, name), utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    int n = 0;
    // Stops at the limit or at the last row; the callers pass 1 << 30 to read every row. The time
    // also covers preparing and finalizing.
    while (n < rows && sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++n;
    }
    sqlite3_finalize(st);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The detail query page over ten years: the list to its first screen and its
// totals, beside the same two statements through sqlite3, and their ratio.
struct DetailCase {
    const char *party;
    bool lastThirtyDays;
};

// The detail query page on a copy of the trade database, its party field filled.
struct DetailPageOnTrade {
    // Members are built in the order they are declared: the copy first, then settings inside its
    // folder, then print jobs and the entry page, then the query page, which needs both. Moving a
    // member above one it uses would hand it an object that is not yet constructed.
    TradeCopy trade;
    TGlobal global { QDir(trade.dir.path()).filePath(QStringLiteral("bench.ini")) };
    YesPrompter yes;
    PrintJobs jobs { *trade.dm, global, yes };
    BillEntryPage entry { *trade.dm, global, yes };
    // An empty callback.
    DetailQueryPage page { *trade.dm, yes, entry, jobs, [] {} };

    explicit DetailPageOnTrade(const QString &party)
    {
        page.prepareAfterLogin();
        // Edit1 is the party field.
        page.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(party);
    }
};

void BM_DetailQuery(benchmark::State &state, DetailCase c)
{
    const QString party = QString::fromUtf8(c.party);
    DetailPageOnTrade detail(party);
    TradeCopy &trade = detail.trade;
    DetailQueryPage &page = detail.page;
    const QString from = TextConv::dateText(QDate::currentDate().addDays(-30));
    const QString to = TextConv::dateText(QDate::currentDate());
    // The 30-day case keeps the page's own date fields; the other cases clear them, and the raw
    // statements then have no date condition.
    if (!c.lastThirtyDays) {
        page.findChild<QLineEdit *>(QStringLiteral("Edit4"))->clear();
        page.findChild<QLineEdit *>(QStringLiteral("Edit5"))->clear();
    }
    sqlite3 *raw = nullptr;
    // A separate read-only connection to the same file, so the raw statements share nothing with
    // the page's connection.
    sqlite3_open_v2(qPrintable(trade.dm->databaseFile()), &raw, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray where = c.lastThirtyDays
        ? QByteArray(" where (khmc like :khmc or khzjh like :khzjh ) and drq>= :rq0 and drq<= :rq1 ")
        : QByteArray(" where (khmc like :khmc or khzjh like :khzjh ) ");
    const QByteArray listSql = "select * from x_djmxb" + where + " order by djh ";
    const QByteArray sumSql = "select sum(sl) as expr1001,sum(je) as expr1002 from x_djmxb" + where;
    // A prefix match: an empty party gives '%', which matches every non-null name.
    QList<QPair<const char *, QString>> params
        = { { ":khmc", party + QLatin1Char('%') }, { ":khzjh", party + QLatin1Char('%') } };
    if (c.lastThirtyDays)
        params += { { ":rq0", from }, { ":rq1", to } };

    double page_s = 0, list_s = 0, sums_s = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        page.query(); // the list's first screen (256 rows) and the totals
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        // With manual time the reported time is the page's alone; the raw statements are timed
        // apart and show up only in the counters.
        state.SetIterationTime(seconds);
        page_s += seconds;
        list_s += rawSeconds(raw, listSql.constData(), params, 256);
        sums_s += rawSeconds(raw, sumSql.constData(), params, 1);
        ++n;
    }
    sqlite3_close(raw);
    state.counters["raw_list_ms"] = list_s / n * 1000;
    state.counters["raw_sums_ms"] = sums_s / n * 1000;
    // For example, page 0.12 s against raw list 0.04 s plus raw totals 0.02 s gives a ratio of 2.
    state.counters["ratio"] = page_s / (list_s + sums_s);
    // The number of rows the page's query now holds.
    state.counters["rows"] = trade.dm->qdjcx->rowCount();
}
BENCHMARK_CAPTURE(BM_DetailQuery, default30Days, DetailCase { "", true })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_DetailQuery, partyInitialsAllDates, DetailCase { "kj", false })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_DetailQuery, everythingAllDates, DetailCase { "", false })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The party-initials lookup of the detail query over ten years, as the page
// runs it (the initials condition with the other initials of polyphonic
// names), beside the statements through sqlite3 with and without that
// alternative: "alternatives" is their ratio, "ratio" the page's to the raw
// statements without it, "ratio_same_sql" the page's to the same statements.
// Typed by another reading, the statements without it find nothing.
void BM_PartyInitialsLookup(benchmark::State &state, const char *typed)
{
    const QString party = QString::fromUtf8(typed);
    DetailPageOnTrade detail(party);
    TradeCopy &trade = detail.trade;
    DetailQueryPage &page = detail.page;
    page.findChild<QLineEdit *>(QStringLiteral("Edit4"))->clear();
    page.findChild<QLineEdit *>(QStringLiteral("Edit5"))->clear();
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(qPrintable(trade.dm->databaseFile()), &raw, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray plain = " where (khmc like :khmc or khzjh like :khzjh ) ";
    // Adds every name whose entry in x_dyzjb has matching initials, so a name also turns up under
    // another reading.
    const QByteArray either = " where ((khmc like :khmc or khzjh like :khzjh) or khmc in "
                              "(select mc from x_dyzjb where zjh like :khzjh_dy)) ";
    // The same prefix is bound to all three parameters; plain uses only the first two.
    const QList<QPair<const char *, QString>> params = { { ":khmc", party + QLatin1Char('%') },
        { ":khzjh", party + QLatin1Char('%') }, { ":khzjh_dy", party + QLatin1Char('%') } };
    auto rawQuery = [&](const QByteArray &where) {
        return rawSeconds(raw, ("select * from x_djmxb" + where + " order by djh ").constData(), params, 256)
            + rawSeconds(raw, ("select sum(sl) as expr1001,sum(je) as expr1002 from x_djmxb" + where).constData(), params, 1);
    };
    // Both statements once first, so neither pays for reading the file in.
    rawQuery(plain);
    // The second warm-up call.
    rawQuery(either);
    double page_s = 0, plain_s = 0, either_s = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        page.query();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        page_s += seconds;
        plain_s += rawQuery(plain);
        either_s += rawQuery(either);
        ++n;
    }
    sqlite3_close(raw);
    state.counters["raw_plain_ms"] = plain_s / n * 1000;
    state.counters["raw_alternatives_ms"] = either_s / n * 1000;
    // How much the alternative costs: 0.09 s with it against 0.06 s without gives 1.5.
    state.counters["alternatives"] = either_s / plain_s;
    state.counters["ratio"] = page_s / plain_s;
    state.counters["ratio_same_sql"] = page_s / either_s;
    state.counters["rows"] = trade.dm->qdjcx->rowCount();
}
// A party typed by its stored initials, and one found only by another reading (区: qu or ou).
BENCHMARK_CAPTURE(BM_PartyInitialsLookup, storedInitials, "kj")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_PartyInitialsLookup, otherReading, "xho")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The program's Chinese name order on a raw connection, as the data module registers it.
int rawGbk(void *, int la, const void *a, int lb, const void *b)
{
    // SQLite passes lengths with the text, which need not end in a null, so the length goes to
    // fromUtf8.
    return compareGbk(QString::fromUtf8(static_cast<const char *>(a), la), QString::fromUtf8(static_cast<const char *>(b), lb));
}

// The account pages over ten years (about one and a half bookings per bill):
// each action beside the same statements through sqlite3, and their ratio.
enum class AccountCase { SummaryDefault, DebtCount, PartyBookingsAllDates, StatementOneYear };

void BM_Accounts(benchmark::State &state, AccountCase c)
{
    TradeCopy trade;
    TGlobal global(QDir(trade.dir.path()).filePath(QStringLiteral("bench.ini")));
    YesPrompter yes;
    PrintJobs jobs(*trade.dm, global, yes);
    BillSummaryPage summary(*trade.dm, yes);
    // The summary page is prepared here; its query then runs with its default fields.
    summary.prepareAfterLogin();
    DebtPage debts(*trade.dm, global, yes, jobs, Bookings::Direction::Receipt);
    const QString party = QStringLiteral("杭州市第一人民医院");
    const QString from = TextConv::dateText(QDate::currentDate().addDays(-30));
    const QString to = TextConv::dateText(QDate::currentDate());
    const QString yearAgo = TextConv::dateText(QDate::currentDate().addYears(-1));
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(qPrintable(trade.dm->databaseFile()), &raw, SQLITE_OPEN_READONLY, nullptr);
    // The statements below say "collate gbk"; without this registration they would not prepare on
    // the raw connection.
    sqlite3_create_collation(raw, "gbk", SQLITE_UTF8, nullptr, rawGbk);
    struct Raw {
        QByteArray sql;
        QList<QPair<const char *, QString>> params;
        int rows;
    };
    QList<Raw> statements;
    std::function<void()> action;
    // Two parties and two bill types, because the statement SQL uses each of these parameters
    // twice.
    const QList<QPair<const char *, QString>> partyParams = { { ":khmc1", party }, { ":djlx1", QStringLiteral("出库单") },
        { ":khmc2", party }, { ":djlx2", QStringLiteral("出库单") }, { ":bz", QStringLiteral("应收款") } };
    switch (c) {
    case AccountCase::SummaryDefault: {
        const QByteArray where
            = " where (khmc like :khmc or khzjh like :khzjh )  and drq>= :rq0  and drq<= :rq1  and djlx= :djlx ";
        // '%' matches every party, as the page's empty party field does.
        const QList<QPair<const char *, QString>> p = { { ":khmc", QStringLiteral("%") }, { ":khzjh", QStringLiteral("%") },
            { ":rq0", from }, { ":rq1", to }, { ":djlx", QStringLiteral("出库单") } };
        statements = { { "select * from x_djhzb" + where + " order by djh ", p, 256 },
            { "select sum(zsl) as expr1001,sum(zje) as expr1002 from x_djhzb" + where, p, 1 } };
        action = [&summary] { summary.query(); };
        break;
    }
    case AccountCase::DebtCount: {
        const QByteArray where = " where (khmc like :khmc or khzjh like :khzjh )  and djlx= :djlx ";
        const QList<QPair<const char *, QString>> p
            = { { ":khmc", QStringLiteral("%") }, { ":khzjh", QStringLiteral("%") }, { ":djlx", QStringLiteral("出库单") } };
        statements
            = { { "select khmc ,sum(wfkje) as wfkje  from x_djhzb" + where + " group by khmc order by khmc collate gbk", p, 256 },
                  { "select sum(wfkje) as wfkje  from x_djhzb" + where, p, 1 } };
        action = [&debts] { debts.count(); };
        break;
    }
    case AccountCase::PartyBookingsAllDates: {
        const QByteArray where = " where khmc like :khmc  and bz= :bz ";
        const QList<QPair<const char *, QString>> p
            = { { ":khmc", party + QLatin1Char('%') }, { ":bz", QStringLiteral("应收款") } };
        statements = { { "select * from x_hkb" + where + " order by djrq ", p, 256 },
            { "select sum(hkje) as expr1001 from x_hkb" + where, p, 1 } };
        // Edit2 is the bookings party field.
        debts.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(party);
        action = [&debts] { debts.queryBookings(); };
        break;
    }
    case AccountCase::StatementOneYear: {
        QList<QPair<const char *, QString>> p = partyParams;
        // The opening balance takes the start date twice.
        p += { { ":rq0a", yearAgo }, { ":rq0b", yearAgo } };
        QList<QPair<const char *, QString>> lines = p;
        lines += { { ":rq1a", to }, { ":rq1b", to } };
        // The raw side runs the statement's own SQL texts, so both sides run the same statements;
        // 1 << 30 reads every line.
        statements = { { AccountStatement::openingSql().toUtf8(), p, 1 },
            { AccountStatement::linesSql(true, true).toUtf8(), lines, 1 << 30 } };
        // Edit5 to Edit7 are the statement's party, start and end fields.
        debts.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(party);
        debts.findChild<QLineEdit *>(QStringLiteral("Edit6"))->setText(yearAgo);
        debts.findChild<QLineEdit *>(QStringLiteral("Edit7"))->setText(to);
        action = [&debts] { debts.makeStatement(); };
        break;
    }
    }
    double page_s = 0, raw_s = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        action();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        page_s += seconds;
        // Every raw statement of the case is timed in each iteration.
        for (const Raw &r : statements)
            raw_s += rawSeconds(raw, r.sql.constData(), r.params, r.rows);
        ++n;
    }
    sqlite3_close(raw);
    state.counters["raw_ms"] = raw_s / n * 1000;
    state.counters["ratio"] = page_s / raw_s;
}
BENCHMARK_CAPTURE(BM_Accounts, summaryDefault30Days, AccountCase::SummaryDefault)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_Accounts, debtCountAllBills, AccountCase::DebtCount)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Accounts, partyBookingsAllDates, AccountCase::PartyBookingsAllDates)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Accounts, statementOneYear, AccountCase::StatementOneYear)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The stock report over 20,000 batches (each sort, and the near-expiry list) and
// a batch trace over two million lines, beside the same statements through sqlite3.
enum class StockCase { ByName, ByExpiry, ByBatch, NearExpiry, Trace };

void BM_Stock(benchmark::State &state, StockCase c)
{
    TradeCopy trade;
    TGlobal global(QDir(trade.dir.path()).filePath(QStringLiteral("bench.ini")));
    YesPrompter yes;
    StockReportPage page(*trade.dm, global, yes);
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(qPrintable(trade.dm->databaseFile()), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_create_collation(raw, "gbk", SQLITE_UTF8, nullptr, rawGbk);
    // The page's SQL uses the program's own functions as well as the gbk collation, so both are
    // registered on the raw connection.
    SqlFunctions::registerOn(raw);
    // Indexed by the StockCase value: ByName 0, ByExpiry 1, ByBatch 2, so the enum's first three
    // values must stay in this order.
    const char *radios[] = { "rbSortName", "rbSortExpiry", "rbSortBatch" };
    if (c == StockCase::NearExpiry)
        page.findChild<QRadioButton *>(QStringLiteral("rbNearExpiry"))->click();
    else if (c != StockCase::Trace)
        page.findChild<QRadioButton *>(QLatin1String(radios[static_cast<int>(c)]))->click();
    // A first query, untimed, so the first row can become the batch traced below.
    page.query();
    page.grid()->setCurrentIndex(trade.dm->qtj->index(0, 0));
    const QSqlRecord batch = page.currentRecord();
    // Other batches expiring within the period, so the near-expiry list has rows.
    for (const char *table : { "x_spmcb", "x_jxcb" }) {
        // Every tenth row by rowid, apart from the traced batch, gets an expiry 90 days ahead,
        // which lies inside the 180 days of :t2.
        trade.dm->statement(QStringLiteral("update %1 set yxrq= :d where rowid % 10 = 0 and ph<> :ph").arg(QLatin1String(table)))
            .bind(QStringLiteral("d"), QDate::currentDate().addDays(90))
            .bind(QStringLiteral("ph"), batch.value(QStringLiteral("ph")).toString())
            .run();
    }
    BatchTraceDialog trace(*trade.dm, yes, TracedBatch::of(BatchKey::fromRecord(batch)));
    double page_s = 0, raw_s = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (c == StockCase::Trace)
            trace.query();
        else
            page.query();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        page_s += seconds;
        // The SQL is read after the page's query, so the raw side runs the statement the page has
        // just run.
        NamedQuery &q = c == StockCase::Trace ? *trade.dm->qphzs : *trade.dm->qtj;
        const QString sql = q.sql();
        QList<QPair<const char *, QString>> params;
        QByteArray totals;
        if (c == StockCase::Trace) {
            for (const char *k : { ":spmc", ":xhgg", ":ph", ":yxrq", ":pzwj", ":sccj", ":scrq" })
                params.append({ k, batch.value(QLatin1String(k + 1)).toString() });
            // The totals reuse the trace's where clause, cut from " where " up to " order by".
            totals = "select sum(case when djlx='入库单' then sl else 0 end) as expr1001, sum(case when djlx='出库单' then sl "
                     "else 0 end) as expr1002, count(distinct case when djlx='出库单' then khmc end) as expr1003 from x_djmxb"
                + sql.mid(sql.indexOf(QStringLiteral(" where ")),
                         sql.indexOf(QStringLiteral(" order by")) - sql.indexOf(QStringLiteral(" where ")))
                      .toUtf8();
        } else {
            params = { { ":spmc", QStringLiteral("%") }, { ":t0", QStringLiteral("0") },
                { ":t2", TextConv::dateText(QDate::currentDate().addDays(180)) } };
            // Adding 7 skips the seven characters of " where ", because the totals statement
            // supplies its own "where".
            const qsizetype where = sql.indexOf(QStringLiteral(" where ")) + 7;
            totals = "select sum(sl) as expr1001 ,sum(sl*jhdj) as expr1002 from x_jxcb,x_spmcb where "
                + sql.mid(where, sql.indexOf(QStringLiteral(" order by")) - where).toUtf8();
        }
        raw_s += rawSeconds(raw, sql.toUtf8().constData(), params, 256);
        raw_s += rawSeconds(raw, totals.constData(), params, 1);
        ++n;
    }
    // The number of rows in whichever query the case used.
    state.counters["rows"] = (c == StockCase::Trace ? trade.dm->qphzs : trade.dm->qtj)->rowCount();
    sqlite3_close(raw);
    state.counters["raw_ms"] = raw_s / n * 1000;
    state.counters["ratio"] = page_s / raw_s;
}
BENCHMARK_CAPTURE(BM_Stock, byName, StockCase::ByName)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Stock, byExpiry, StockCase::ByExpiry)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Stock, byBatch, StockCase::ByBatch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Stock, nearExpiry, StockCase::NearExpiry)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Stock, batchTrace, StockCase::Trace)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The sales pages: 30 days and one year for each grouping, and the profit of one
// customer over all dates, beside the same statements through sqlite3.
struct SalesCase {
    // 0, 1 and 2 select the grouping by party, product name or salesman.
    int grouping; // -1: the profit query
    int days;
};

void BM_Sales(benchmark::State &state, SalesCase c)
{
    TradeCopy trade;
    trade.dm->setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    YesPrompter yes;
    SalesAnalysisPage sales(*trade.dm, yes);
    ProfitPage profit(*trade.dm, yes);
    const QString from = TextConv::dateText(QDate::currentDate().addDays(-c.days));
    const QString to = TextConv::dateText(QDate::currentDate());
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(qPrintable(trade.dm->databaseFile()), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_create_collation(raw, "gbk", SQLITE_UTF8, nullptr, rawGbk);
    QList<QPair<const char *, QString>> params;
    QList<QByteArray> statements;
    std::function<void()> action;
    // Indexed by grouping, in the same order as the radio buttons below.
    const char *fields[] = { "khmc", "spmc", "ywy" };
    if (c.grouping >= 0) {
        sales.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(from);
        sales.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(to);
        const char *radios[] = { "rbByParty", "rbByName", "rbBySalesman" };
        sales.findChild<QRadioButton *>(QLatin1String(radios[c.grouping]))->click();
        params = { { ":rq0", from }, { ":rq1", to }, { ":djlx", QStringLiteral("出库单") } };
        const QByteArray where = " where drq>= :rq0 and drq<= :rq1 and djlx= :djlx ";
        const QByteArray field = fields[c.grouping];
        // Three statements: the grouped rows, the totals, and the sums per month, where
        // substr(drq,1,7) turns 2026-03-15 into 2026-03.
        statements = { "select " + field + ", sum(sl) as expr1001,sum(je) as expr1002 from x_djmxb" + where + "group by " + field
                + " order by " + field + " collate gbk ",
            "select  sum(sl) as expr1001,sum(je) as expr1002 from x_djmxb" + where,
            "select substr(drq,1,7) as ym, sum(je) from x_djmxb" + where + " group by substr(drq,1,7) order by ym" };
        action = [&sales] { sales.query(); };
    } else {
        const QString party = QStringLiteral("杭州市第一人民医院");
        profit.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(party);
        params = { { ":spmc", QStringLiteral("%") }, { ":spzjh", QStringLiteral("%") }, { ":khmc", party },
            { ":djlx", QStringLiteral("出库单") } };
        const QByteArray where = " where (spmc like :spmc or spzjh like :spzjh )  and khmc= :khmc  and djlx= :djlx ";
        statements = { "select spmc,xhgg,dw,sum(sl) as sl2,sum(je) as je2 ,sum((dj-jhdj)*sl) as llje from x_djmxb " + where
                + " group by spmc,xhgg,dw  order by spmc collate gbk",
            "select sum(je) as je ,sum((dj-jhdj)*sl) as llje  from x_djmxb " + where,
            "select substr(drq,1,7) as ym, sum(je), sum((dj-jhdj)*sl) from x_djmxb" + where
                + " group by substr(drq,1,7) order by ym" };
        action = [&profit] { profit.query(); };
    }
    double page_s = 0, raw_s = 0, gap = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Inside the timed span, so the gap covers the page's own action.
        GapMeter meter;
        action();
        gap = std::max(gap, meter.stop());
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        page_s += seconds;
        for (const QByteArray &sql : statements)
            raw_s += rawSeconds(raw, sql.constData(), params, 1 << 30);
        ++n;
    }
    state.counters["gap_ms"] = gap;
    sqlite3_close(raw);
    state.counters["raw_ms"] = raw_s / n * 1000;
    state.counters["ratio"] = page_s / raw_s;
}
BENCHMARK_CAPTURE(BM_Sales, byParty30Days, SalesCase { 0, 30 })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Sales, byName30Days, SalesCase { 1, 30 })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Sales, bySalesman30Days, SalesCase { 2, 30 })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Sales, byPartyOneYear, SalesCase { 0, 365 })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Sales, byNameOneYear, SalesCase { 1, 365 })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Sales, bySalesmanOneYear, SalesCase { 2, 365 })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Sales, profitOneCustomerAllDates, SalesCase { -1, 0 })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// Says yes, and notes when the first message came: the end of the user's wait.
class TimedPrompter : public YesPrompter {
public:
    QElapsedTimer *clock = nullptr;
    qint64 toldAt = -1;
    void info(const QString &) override
    {
        // Only the first message counts; toldAt stays -1 until one comes.
        if (toldAt < 0 && clock)
            toldAt = clock->nsecsElapsed();
    }
};

// Backing up the ten-year file as the backup window does (its progress window
// shown after half a second), beside a plain durable copy of the same file in
// the same run (copied, then fsync'd); and restoring it with its checks.
// The time is the user's wait, from the click to the closing message
// ("数据备份完毕"); whole_ms adds the freeing of the replaced copy that follows
// while the message is read. gap_ms: the longest wait of the event loop.
enum class BackupCase { Backup, BackupWithoutWindow, Restore };

void BM_Backup(benchmark::State &state, BackupCase c)
{
    const bool restoring = c == BackupCase::Restore;
    TradeCopy trade;
    trade.dm->setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    TimedPrompter yes;
    QTemporaryDir target;
    const QString copy = QDir(target.path()).filePath(QStringLiteral("plain.mdb"));
    double ours = 0, whole = 0, plain = 0, gap = 0;
    QList<double> ratios;
    int n = 0;
    // A restore needs a backup to restore from, made once before the loop and untimed.
    if (restoring)
        Backup::manualBackup(*trade.dm, yes, target.path());
    // The plain durable copy: copied, then on the disk before it counts.
    const auto plainCopy = [&] {
        QFile::remove(copy);
        QElapsedTimer timer;
        timer.start();
        QFile::copy(trade.dm->databaseFile(), copy);
        QFile written(copy);
        written.open(QIODevice::ReadWrite);
        ::fsync(written.handle());
        written.close();
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    };
    for (auto _ : state) {
        // The disk is shared and busy: which goes first alternates.
        const double plainBefore = n % 2 == 1 ? plainCopy() : 0.0;
        QElapsedTimer timer;
        timer.start();
        yes.clock = &timer;
        // Reset each iteration, so only this iteration's first message is taken.
        yes.toldAt = -1;
        GapMeter meter;
        {
            // The window is closed at the end of this block, before the meter stops, so its
            // closing falls inside the measured gaps.
            ProgressWindow progress(
                nullptr, QStringLiteral("数据备份与恢复"), QStringLiteral("正在备份数据，请稍候……"), ProgressWindow::Cancellable);
            if (restoring)
                Backup::restore(*trade.dm, yes, QDir(target.path()).filePath(QStringLiteral("vidozer.mdb")),
                    QDir(target.path()).filePath(QStringLiteral("safety")), QDateTime::currentDateTime().addSecs(n), progress);
            else if (c == BackupCase::BackupWithoutWindow)
                Backup::manualBackup(*trade.dm, yes, target.path(), Progress::none());
            else
                Backup::manualBackup(*trade.dm, yes, target.path(), progress);
        }
        gap = std::max(gap, meter.stop());
        // The user's wait ends at the first message, not at the return.
        const double seconds = static_cast<double>(yes.toldAt) / 1e9;
        whole += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ours += seconds;
        const double plainSeconds = n % 2 == 1 ? plainBefore : plainCopy();
        plain += plainSeconds;
        // One ratio per iteration, kept for the median.
        ratios << seconds / plainSeconds;
        ++n;
        // Removed each iteration, so no run finds the previous one's folder.
        QDir(QDir(target.path()).filePath(QStringLiteral("safety"))).removeRecursively();
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["copy_ms"] = plain / n * 1000;
    state.counters["whole_ms"] = whole / n * 1000;
    state.counters["ratio"] = ours / plain;
    // With 5 sorted ratios, index 5 / 2 = 2 is the middle one.
    state.counters["median_ratio"] = ratios.at(ratios.size() / 2);
    state.counters["whole_ratio"] = whole / plain;
    state.counters["gap_ms"] = gap;
    // Bytes divided by 1 << 20 give mebibytes.
    state.counters["MB"] = static_cast<double>(QFileInfo(trade.dm->databaseFile()).size()) / (1 << 20);
}
BENCHMARK_CAPTURE(BM_Backup, backup, BackupCase::Backup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
// The same without its window: what the window's painting costs.
BENCHMARK_CAPTURE(BM_Backup, backupWithoutWindow, BackupCase::BackupWithoutWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Backup, restoreWithChecks, BackupCase::Restore)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

// A login as the dialog's "确定" checks it, on a new book: the operator found by the
// normalised number among 200 staff, the failures in a row read from a log of
// 200,000 entries, and the password's 600,000 rounds of PBKDF2. cpu_ms is the
// time of this thread alone, what a login costs on an idle workstation;
// essentials_ms is its two reads through sqlite3 and one password check, and
// ratio the login's time over theirs.
void BM_Login(benchmark::State &state)
{
    // A book of its own: the login reads only the staff and the log.
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb"));
    QString error;
    if (!createNewDatabase(file, QStringLiteral("1234"), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    TDemoDM dm(file);
    dm.reopen();
    // Gives operator 005 a known password, stored as a hash.
    dm.statement(QStringLiteral("update zgxxb set mm= :mm where py='005'"))
        .bind(QStringLiteral("mm"), PasswordHash::make(QStringLiteral("secret1")))
        .run();
    // A recursive count from 1 to 200 inserts the staff A1 to A200.
    dm.statement(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<200) "
                                "insert into zgxxb (zgxm, py, mm, bz) select '职员'||i, 'A'||i, '', '经手人' from n"))
        .run();
    // 200,000 log entries whose xh starts above 1,000,000, spread over the operators by i modulo
    // 200; every seventh entry is a failed login.
    dm.statement(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<200000) "
                                "insert into x_czrz (xh, sj, czy, dz) select i+1000000, '2026-01-01 08:00:00', "
                                "'A'||(i%200), case when i%7=0 then '登录失败' else '保存新单据' end from n"))
        .run();
    // A second hash of the same password, used only for the untimed check.
    const QString stored = PasswordHash::make(QStringLiteral("secret1"));
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(qPrintable(file), &raw, SQLITE_OPEN_READONLY, nullptr);
    double cpu = 0, login_s = 0, essentials_s = 0;
    int n = 0;
    for (auto _ : state) {
        timespec before {}, after {};
        // CPU time of this thread alone, so work done by other threads is left out.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        QElapsedTimer timer;
        timer.start();
        // The number is typed with full-width digits, and the login still has to find operator
        // 005.
        const OperatorLogin::Outcome o = OperatorLogin::attempt(dm, QStringLiteral("００５"), QStringLiteral("secret1"));
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        // Seconds and nanoseconds are both turned into milliseconds before adding.
        cpu += (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
        login_s += seconds;
        ++n;
        if (o.kind != OperatorLogin::Outcome::Accepted)
            state.SkipWithError("login refused");
        // What a login cannot do without, outside the timing: its two reads
        // through sqlite3 and one check of the password's rounds.
        timer.restart();
        benchmark::DoNotOptimize(PasswordHash::verify(QStringLiteral("secret1"), stored));
        essentials_s += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        // The whole staff list, at most 1000 rows.
        essentials_s += rawSeconds(raw, "select py, zgxm, mm from zgxxb order by iid", {}, 1000);
        // The operator's five latest login entries.
        essentials_s += rawSeconds(raw,
            "select dz, sj from x_czrz where czy= :czy and dz in (:ok, :failed) order by xh desc limit 5",
            { { ":czy", QStringLiteral("005") }, { ":ok", OperationLog::kLogin }, { ":failed", OperationLog::kLoginFailed } }, 5);
    }
    sqlite3_close(raw);
    state.counters["cpu_ms"] = cpu / n;
    state.counters["essentials_ms"] = essentials_s * 1e3 / n;
    state.counters["ratio"] = login_s / essentials_s;
}
BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Clearing the oldest year of the ten (about 200,000 lines and their bills) as the clearing window does.
void BM_ClearYear(benchmark::State &state)
{
    TradeCopy trade;
    YesPrompter yes;
    // The oldest of the ten years: from first to one day before the same date a year later, for
    // example 2016-05-10 to 2017-05-09.
    const QDate first = QDate::currentDate().addYears(-10);
    double gap = 0;
    for (auto _ : state) {
        GapMeter meter;
        ProgressWindow progress(nullptr, QStringLiteral("清除数据"), QStringLiteral("正在清除数据，请稍候……"));
        if (!Clearing::clearBills(
                *trade.dm, yes, TextConv::dateText(first), TextConv::dateText(first.addYears(1).addDays(-1)), progress))
            state.SkipWithError("clearing failed");
        gap = std::max(gap, meter.stop());
    }
    state.counters["gap_ms"] = gap;
}
// One iteration, because the clearing removes the data it works on.
BENCHMARK(BM_ClearYear)->Unit(benchmark::kMillisecond)->Iterations(1);

// 20,000 new products from a worksheet (.csv in the export's columns) into the ten-year catalogue.
void BM_ImportProducts20000(benchmark::State &state)
{
    TradeCopy trade;
    const QString csv = QDir(trade.dir.path()).filePath(QStringLiteral("products.csv"));
    {
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        // The header row, in the export's column order.
        QByteArray text = "商品名称,助记符,规格,单位,售价,进价,批号,有效期,批准文号,生产厂家,生产日期\n";
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("导入商品%1,drsp,%2ml,支,12.5,10,N%3,2030-01-01,国械注准2026%4,导入厂家,2026-01-01\n")
                        .arg(i)
                        .arg(i % 50 + 1)
                        .arg(i, 6, 10, QLatin1Char('0'))
                        .arg(i % 1000)
                        .toUtf8();
        f.write(text);
    }
    double gap = 0;
    for (auto _ : state) {
        GapMeter meter;
        const Worksheet sheet = WorksheetReader::read(csv);
        ProgressWindow progress(nullptr, QStringLiteral("导入数据"), QStringLiteral("正在导入数据，请稍候……"));
        const Imports::Result r = Imports::products(*trade.dm, sheet, progress);
        gap = std::max(gap, meter.stop());
        // The count of products the import added.
        state.counters["added"] = r.added;
    }
    state.counters["gap_ms"] = gap;
}
BENCHMARK(BM_ImportProducts20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is made, so the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        // The program's window is up before any action: its fonts and style are loaded.
        QProgressDialog warm(QStringLiteral("正在备份数据，请稍候……"), QStringLiteral("取消"), 0, 100);
        warm.show();
        warm.setValue(50);
        QCoreApplication::processEvents();
    }
    // Takes the library's own command-line flags, such as the filter of benchmarks to run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
