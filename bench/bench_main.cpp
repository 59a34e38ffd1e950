// Benchmarks: figures only, never a failure. `make bench`.
#include "benchdata.h"
#include "numbering.h"
#include "pinyin.h"
#include "programpaths.h"
#include "prompter.h"
#include "savedbills.h"
#include "tdemodm.h"
#include "tglobal.h"
#include "gridexport.h"
#include "seams.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

void BM_PinyinInitials10MB(benchmark::State &state)
{
    const QByteArray text = BenchData::mixedGbkText(10 * 1024 * 1024);
    for (auto _ : state) {
        QByteArray out = Pinyin::PinyinInitials(text);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_PinyinInitials10MB)->Unit(benchmark::kMillisecond);

// A private copy of the trade database, opened by a data module.
struct TradeCopy {
    QTemporaryDir dir;
    std::unique_ptr<TDemoDM> dm;
    TradeCopy()
    {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("vidOzer.mdb"));
        QFile::copy(BenchData::tradeDatabase(), file);
        dm = std::make_unique<TDemoDM>(file);
        dm->reopen();
        dm->statement(QStringLiteral("delete from sqlite_sequence where name='x_djmxlsb'")).run();
        dm->statement(QStringLiteral("insert into sqlite_sequence (name, seq) select 'x_djmxlsb', max(iid) from x_djmxb")).run();
    }
};

void BM_NextBillNumber(benchmark::State &state)
{
    TradeCopy trade;
    for (auto _ : state) {
        QString n = Numbering::nextBillNumber(*trade.dm);
        benchmark::DoNotOptimize(n.data());
    }
}
BENCHMARK(BM_NextBillNumber)->Unit(benchmark::kMicrosecond);

// Says yes to every question and keeps quiet.
class YesPrompter : public Prompter {
public:
    void info(const QString &) override { }
    void warn(const QString &text) override { std::fprintf(stderr, "warn: %s\n", qPrintable(text)); }
    bool ask(const QString &) override { return true; }
};

// Puts a 200-line outbound bill of known batches into the draft.
void draft200(TDemoDM &dm, const QString &djh)
{
    dm.statement(QStringLiteral("delete from x_djmxlsb")).run();
    dm.statement(QStringLiteral(
                     "insert into x_djmxlsb (djh, khmc, drq, spmc, xhgg, dw, dj, sl, je, ph, zl, yxrq, sccj, scrq, djlx) "
                     "select :djh, '康健大药房', '2026-12-13', spmc, xhgg, dw, dj, 2, dj * 2, ph, pzwj, yxrq, sccj, scrq, '出库单' "
                     "from x_spmcb where iid % 100 = 7 limit 200"))
        .bind(QStringLiteral("djh"), djh)
        .run();
}

BillHeader benchHeader(const QString &djh)
{
    BillHeader h;
    h.date = QStringLiteral("2026-12-13");
    h.billNumber = djh;
    h.party = QStringLiteral("康健大药房");
    h.paid = QStringLiteral("100");
    return h;
}

void BM_SaveBill200(benchmark::State &state)
{
    TradeCopy trade;
    TGlobal global(QDir(trade.dir.path()).filePath(QStringLiteral("bench.ini")));
    YesPrompter yes;
    SavedBills bills(*trade.dm, global, yes);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString djh = QStringLiteral("20991231%1").arg(++n, 6, 10, QLatin1Char('0'));
        draft200(*trade.dm, djh);
        state.ResumeTiming();
        if (!bills.save(benchHeader(djh))) {
            state.SkipWithError("save failed");
            break;
        }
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
    draft200(*trade.dm, djh);
    bills.save(benchHeader(djh));
    for (auto _ : state) {
        state.PauseTiming();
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
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 65535; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 21; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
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
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("列%1").arg(section)) : QVariant();
    }
};

class FixedSave : public FileDialogs {
public:
    QString name;
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return name; }
};

class NoLauncher : public DesktopLauncher {
public:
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
    FileDialogs::setInstance(&dialogs);
    DesktopLauncher::setInstance(&launcher);
    int n = 0;
    for (auto _ : state) {
        dialogs.name = QDir(dir.path()).filePath(QStringLiteral("grid%1.%2").arg(++n).arg(Workbook ? "xlsx" : "xls"));
        const bool ok = Workbook ? GridExport::toWorkbook(&view, yes) : GridExport::toXls(&view, yes);
        if (!ok) {
            state.SkipWithError("export failed");
            break;
        }
    }
    FileDialogs::setInstance(nullptr);
    DesktopLauncher::setInstance(nullptr);
}
BENCHMARK_TEMPLATE(BM_Export65535x21, false)->Name("BM_ExportXls65535x21")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_Export65535x21, true)->Name("BM_ExportXlsx65535x21")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
