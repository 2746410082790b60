#include "BenchData.h"
#include "ProtocolServices.h"

#include "store/integrity/DeviceIdentity.h"
#include "store/integrity/DeviceKeyStore.h"
#include "store/integrity/FileHasher.h"
#include "store/integrity/SealChainService.h"
#include "store/repositories/FirstProtocolMarker.h"
#include "store/repositories/PhotoRepository.h"
#include "store/repositories/ProtocolRepository.h"
#include "support/Await.h"
#include "support/MemorySecretStore.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <ctime>

using namespace welmora;

namespace {

using Services = bench::ProtocolServices;

QStringList writePhotos(const QString& folder, int count, qint64 bytes)
{
    QDir().mkpath(folder);
    QStringList paths;
    QByteArray block(1024 * 1024, '\0');
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/photo%1.jpg").arg(i);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int b = 0; b < block.size(); ++b) {
            block[b] = char(b * 13 + i);
        }
        for (qint64 written = 0; written < bytes; written += block.size()) {
            f.write(block);
        }
        paths << path;
    }
    return paths;
}

QCoro::Task<void> hashAll(QStringList paths)
{
    for (const QString& path : paths) {
        co_await store::FileHasher::sha256OfFile(path);
    }
}

// A small file in the protocol's own folder, as closing needs for its
// signature image and PDF.
QString writeClosingFile(const store::DataDir& dataDir, const QString& protocolId,
                         const QString& name)
{
    const QString folder = dataDir.filePath(QStringLiteral("photos/2026/") + protocolId);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(4096, 'p'));
    return path;
}

QCoro::Task<QString> createAndFinalize(Services& s, QStringList photoPaths, store::DataDir dataDir)
{
    const store::Protocol draft =
        co_await s.protocols.createIssueDraft(QStringLiteral("c1"), QStringLiteral("v1"));
    for (const QString& path : photoPaths) {
        co_await s.photos.addPhoto(store::PhotoAngle::other, path, draft.id());
    }
    const store::SignaturePngPath signature(
        writeClosingFile(dataDir, draft.id(), QStringLiteral("podpis.png")));
    const store::PdfPath pdf(writeClosingFile(dataDir, draft.id(), QStringLiteral("wydanie.pdf")));
    const store::Protocol closed = co_await s.protocols.finalize(draft.id(), signature, pdf);
    co_return closed.id();
}

// Creating and closing one protocol with 20 photo files of 4 MB each. The
// files are hashed twice (when added and for the seal): hash_ms is that part,
// rest_ms the database work, numbering, audit entries and signing.
void BM_CreateAndFinalizeWith20Photos(benchmark::State& state)
{
    const bench::BenchData data(0, 50);
    Services s(data);
    const QStringList photos = writePhotos(
        data.dataDir().filePath(QStringLiteral("photos/2026/bench")), 20, 4 * 1024 * 1024);
    double hashMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        test::await(hashAll(photos));
        const double hashOnce = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        benchmark::DoNotOptimize(test::await(createAndFinalize(s, photos, data.dataDir())));
        const double whole = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(whole / 1000.0);
        hashMs += 2 * hashOnce;
        totalMs += whole;
    }
    state.counters["hash_ms"] = benchmark::Counter(hashMs, benchmark::Counter::kAvgIterations);
    state.counters["rest_ms"] =
        benchmark::Counter(totalMs - hashMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CreateAndFinalizeWith20Photos)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(3));

// Verifying that protocol: its chain and every one of its 80 MB of photos.
void BM_VerifyProtocolWith20Photos(benchmark::State& state)
{
    const bench::BenchData data(0, 50);
    Services s(data);
    const QStringList photos = writePhotos(
        data.dataDir().filePath(QStringLiteral("photos/2026/bench")), 20, 4 * 1024 * 1024);
    const QString id = test::await(createAndFinalize(s, photos, data.dataDir()));
    for (auto _ : state) {
        const store::IntegrityReport report = test::await(s.protocols.integrityStatus(id));
        if (report.status != store::ProtocolIntegrityStatus::valid) {
            state.SkipWithError(report.message.toStdString().c_str());
        }
    }
}
BENCHMARK(BM_VerifyProtocolWith20Photos)->Unit(benchmark::kMillisecond)->UseRealTime();

using bench::threadCpuMs;

// CPU time of the database worker's thread so far.
double workerThreadCpuMs(store::Database& db)
{
    std::function<double(store::SqliteConnection&)> read = [](store::SqliteConnection&) {
        return threadCpuMs();
    };
    return test::await(db.run<double>(read));
}

// Waits until the watch has delivered once more than `before` (bench::kWaitMs
// at most). The event loop sleeps while it waits, so this thread's CPU time is
// only its work.
bool waitForEmission(store::WatchBase* watch, const int& emissions, int before)
{
    const auto delivered = [&] {
        return emissions > before || watch->hasError();
    };
    QEventLoop loop;
    QObject::connect(watch, &store::WatchBase::changed, &loop, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(bench::kWaitMs);
    while (!delivered() && timeout.isActive()) {
        loop.exec();
    }
    return delivered();
}

// The delay from a change of a draft until watchAll has delivered again.
void BM_WatchAllReemission(benchmark::State& state)
{
    const bench::BenchData data(0, int(state.range(0)) / 2);
    Services s(data);
    QObject owner;
    store::WatchBase* watch = s.protocols.watchAll(&owner);
    int emissions = 0;
    QObject::connect(watch, &store::WatchBase::changed, &owner, [&emissions] { ++emissions; });
    if (!waitForEmission(watch, emissions, 0)) {
        state.SkipWithError(bench::notWithinWait("watchAll did not deliver").c_str());
        return;
    }
    const store::Protocol draft =
        test::await(s.protocols.createIssueDraft(QStringLiteral("c1"), QStringLiteral("v1")));
    if (!waitForEmission(watch, emissions, 1)) {
        state.SkipWithError(bench::notWithinWait("watchAll did not follow the new draft").c_str());
        return;
    }
    qint64 mileage = 1;
    double windowMs = 0;
    double workerMs = 0;
    for (auto _ : state) {
        const int before = emissions;
        const double workerBefore = workerThreadCpuMs(*s.db);
        const double cpuBefore = threadCpuMs();
        store::DraftConditions change;
        change.mileageKm = mileage++;
        test::await(s.protocols.updateDraft(draft.id(), change));
        const bool done = waitForEmission(watch, emissions, before);
        windowMs += threadCpuMs() - cpuBefore;
        workerMs += workerThreadCpuMs(*s.db) - workerBefore;
        if (!done) {
            state.SkipWithError(bench::notWithinWait("watchAll did not follow the change").c_str());
            break;
        }
    }
    // The CPU time of this (the window's) thread: the write and the delivery;
    // and of the database worker: the write, the query, mapping and comparing.
    state.counters["window_ms"] = benchmark::Counter(windowMs, benchmark::Counter::kAvgIterations);
    state.counters["worker_ms"] = benchmark::Counter(workerMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WatchAllReemission)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("protocols")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The delay from a write that changes the open handovers (a return draft
// opened for one of them, then deleted again: two writes an iteration) until
// watchOpenHandovers has delivered again. A write that leaves the list as it
// was re-runs the query but is not delivered. `protocols` counts every
// protocol: the open handovers and the closed pairs beside them.
void BM_OpenHandoversReemission(benchmark::State& state)
{
    const int open = int(state.range(0));
    const bench::BenchData data(open, (int(state.range(1)) - open) / 2);
    Services s(data);
    QObject owner;
    store::WatchBase* watch = s.protocols.watchOpenHandovers(&owner);
    int emissions = 0;
    QObject::connect(watch, &store::WatchBase::changed, &owner, [&emissions] { ++emissions; });
    if (!waitForEmission(watch, emissions, 0)) {
        state.SkipWithError(bench::notWithinWait("watchOpenHandovers did not deliver").c_str());
        return;
    }
    for (auto _ : state) {
        int before = emissions;
        const store::Protocol draft =
            test::await(s.protocols.createReturnDraft(QStringLiteral("o0")));
        bool done = waitForEmission(watch, emissions, before);
        before = emissions;
        test::await(s.protocols.deleteDraft(draft.id()));
        done = waitForEmission(watch, emissions, before) && done;
        if (!done) {
            state.SkipWithError(
                bench::notWithinWait("watchOpenHandovers did not follow the change").c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_OpenHandoversReemission)
    ->ArgsProduct({{100, 1000}, {10000, 100000}})
    ->ArgNames({"open", "protocols"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GetOpenHandovers(benchmark::State& state)
{
    const int open = int(state.range(0));
    const bench::BenchData data(open, (int(state.range(1)) - open) / 2);
    Services s(data);
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::await(s.protocols.getOpenHandovers()));
    }
}
BENCHMARK(BM_GetOpenHandovers)
    ->ArgsProduct({{100, 1000}, {10000, 100000}})
    ->ArgNames({"open", "protocols"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
