#include "BenchData.h"

#include "store/integrity/FileHasher.h"
#include "store/repositories/AuditLog.h"
#include "support/Await.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace welmora;

namespace {

// Opening a database of closed protocols up to the answer of the start-up probe.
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
BENCHMARK(BM_OpenToProbe)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("protocols")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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

// A copy of the generated database for one iteration, so that every
// iteration writes into a log of the same size.
class FreshCopy {
public:
    explicit FreshCopy(const bench::BenchData& data) : dataDir_(dir_.path())
    {
        QFile::copy(data.databasePath(), dataDir_.filePath(QStringLiteral("app.db")));
        db_ = std::make_unique<store::AppDatabase>(dataDir_);
        // Opened (migrations checked, triggers made) before the clock runs.
        test::await(store::probeDatabase(*db_));
    }
    ~FreshCopy() { test::await(db_->close()); }

    store::AppDatabase& db() { return *db_; }

private:
    QTemporaryDir dir_;
    store::DataDir dataDir_;
    std::unique_ptr<store::AppDatabase> db_;
};

// 1,000 audit entries, in one transaction and one by one, over a log that
// holds `stored` entries (three for each closed protocol) when each
// iteration begins: every iteration writes into a fresh copy of the same
// generated database, made while the clock stands.
void BM_AuditInserts(benchmark::State& state)
{
    const bool oneTransaction = state.range(0) == 1;
    const int stored = int(state.range(1));
    const bench::BenchData data(0, stored / 6);
    store::UtcClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<FreshCopy>(data);
        store::AuditLog log(copy->db(), clock);
        state.ResumeTiming();
        if (oneTransaction) {
            test::await(recordInOneTransaction(copy->db(), log, 1000));
        } else {
            test::await(recordOneByOne(copy->db(), log, 1000));
        }
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AuditInserts)
    ->ArgsProduct({{1, 0}, {2000, 20000, 300000}})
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
