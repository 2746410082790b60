#include "BenchData.h"

#include "store/integrity/FileHasher.h"
#include "store/repositories/AuditLog.h"
#include "support/Await.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

using namespace welmora;

namespace {

// Opening a database of 10,000 closed protocols up to the answer of the start-up probe.
void BM_OpenToProbe(benchmark::State& state)
{
    const bench::BenchData data(0, int(state.range(0)) / 2);
    for (auto _ : state) {
        auto db = data.open();
        const auto problem = test::await(store::probeDatabase(*db));
        if (problem) {
            state.SkipWithError(problem->message.toStdString().c_str());
        }
        db.reset();
    }
}
BENCHMARK(BM_OpenToProbe)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

QCoro::Task<void> recordInOneTransaction(store::AppDatabase& db, store::AuditLog& log, int count)
{
    co_await db.transaction([&log, count](store::Transaction& tx) -> QCoro::Task<void> {
        for (int i = 0; i < count; ++i) {
            co_await log.record(tx, store::AuditAction::updated, QStringLiteral("Reservation"),
                                QStringLiteral("r%1").arg(i));
        }
    });
}

QCoro::Task<void> recordOneByOne(store::AppDatabase& db, store::AuditLog& log, int count)
{
    for (int i = 0; i < count; ++i) {
        co_await log.record(db, store::AuditAction::updated, QStringLiteral("Reservation"),
                            QStringLiteral("r%1").arg(i));
    }
}

// 1,000 audit entries, in one transaction and one by one, over a log that
// already holds `stored` entries (three for each closed protocol).
void BM_AuditInserts(benchmark::State& state)
{
    const bool oneTransaction = state.range(0) == 1;
    const int stored = int(state.range(1));
    const bench::BenchData data(0, stored / 6);
    auto db = data.open();
    store::UtcClock clock;
    store::AuditLog log(*db, clock);
    for (auto _ : state) {
        if (oneTransaction) {
            test::await(recordInOneTransaction(*db, log, 1000));
        } else {
            test::await(recordOneByOne(*db, log, 1000));
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AuditInserts)
    ->ArgsProduct({{1, 0}, {2000, 20000}})
    ->ArgNames({"oneTransaction", "stored"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// FileHasher's throughput against the size hashed (compare: sha256sum on the same file).
void BM_FileHasher(benchmark::State& state)
{
    QTemporaryDir dir;
    const qint64 size = state.range(0) * 1024 * 1024;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, '\0');
        for (int i = 0; i < block.size(); ++i) {
            block[i] = char(i * 31 + 7);
        }
        for (qint64 written = 0; written < size; written += block.size()) {
            f.write(block);
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::await(store::FileHasher::sha256OfFile(path)));
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_FileHasher)
    ->Arg(1)
    ->Arg(4)
    ->Arg(64)
    ->ArgName("MB")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
