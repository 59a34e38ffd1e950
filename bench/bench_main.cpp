// Benchmarks: figures only, never a failure. `make bench`.
#include "benchdata.h"
#include "numbering.h"
#include "pinyin.h"
#include "tdemodm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
