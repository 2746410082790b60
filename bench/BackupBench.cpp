#include "BenchLimits.h"
#include "settings/core/BackupService.h"
#include "store/platform/Clock.h"
#include "store/schema/AppDatabase.h"
#include "support/Await.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace welmora;

namespace {

constexpr int kPhotosPerProtocol = 6;
constexpr qint64 kPhotoBytes = 1'700'000;  // 200 x 6 x 1.7 MB: about 2 GB
constexpr int kAwaitMs = 30 * 60 * 1000;

void run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kAwaitMs)) {
        qFatal("%s did not finish within %d min", qPrintable(program), kAwaitMs / 60000);
    }
    if (process.exitCode() != 0) {
        qFatal("%s failed", qPrintable(program));
    }
}

// A support directory of closed protocols' folders (photos, signature), a
// logo and the database, on the disk the backups go to.
struct BackupData {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/welmora-backup-bench-XXXXXX")};
    store::DataDir support{root.filePath(QStringLiteral("support"))};
    store::UtcClock clock;
    std::unique_ptr<store::AppDatabase> db;
    qint64 files = 0;

    explicit BackupData(int protocols)
    {
        QByteArray photo(kPhotoBytes, Qt::Uninitialized);
        std::mt19937_64 random(7);
        for (qsizetype i = 0; i + 8 <= photo.size(); i += 8) {
            const quint64 word = random();
            memcpy(photo.data() + i, &word, 8);
        }
        for (int p = 0; p < protocols; ++p) {
            const QString folder = support.filePath(
                QStringLiteral("photos/2026/protokol-%1").arg(p, 3, 10, QLatin1Char('0')));
            QDir().mkpath(folder);
            for (int i = 0; i < kPhotosPerProtocol; ++i) {
                photo[0] = char(p);
                photo[1] = char(i);
                write(folder + QStringLiteral("/zdjecie-%1.jpg").arg(i), photo);
            }
            write(folder + QStringLiteral("/podpis.png"), QByteArray(12'000, 's'));
        }
        QDir().mkpath(support.filePath(QStringLiteral("branding")));
        write(support.filePath(QStringLiteral("branding/logo.png")), QByteArray(40'000, 'l'));
        db = std::make_unique<store::AppDatabase>(support);
        if (test::await(store::probeDatabase(*db))) {
            qFatal("the database did not open");
        }
        run(QStringLiteral("sync"), {});
    }

    void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        ++files;
    }

    QString target(const QString& name) const { return root.filePath(name); }

    // Removes what a step wrote and flushes it, outside the measured time.
    void clear(const QString& path) const
    {
        QDir(path).removeRecursively();
        run(QStringLiteral("sync"), {});
    }
};

double seconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// One iteration: the same tree copied by `cp -a` and `sync`, backed up, and
// restored from that backup, each from a flushed disk. The iteration time is
// the backup's; the counters hold all three, the two ratios and their
// smallest and largest value over the iterations. The removal of the data a
// restore replaced, which runs after the restore has answered, is waited for
// and flushed outside the measured time (`removal_s`: from the answer to its end).
void BM_BackupAndRestoreBesideCopyAndSync(benchmark::State& state)
{
    // Two protocol folders in a smoke run.
    BackupData data(bench::smokeRun() ? 2 : static_cast<int>(state.range(0)));
    settings::BackupService service(data.support, data.clock);
    double copyTotal = 0;
    double backupTotal = 0;
    double restoreTotal = 0;
    double removalTotal = 0;
    std::vector<double> backupRatios;
    std::vector<double> restoreRatios;
    for (auto _ : state) {
        const QString copy = data.target(QStringLiteral("cp-kopia"));
        const QString backup = data.target(QStringLiteral("kopia"));

        QElapsedTimer timer;
        timer.start();
        QDir().mkpath(copy);
        run(QStringLiteral("cp"),
            {QStringLiteral("-a"), data.support.filePath(QStringLiteral("app.db")),
             data.support.filePath(QStringLiteral("photos")),
             data.support.filePath(QStringLiteral("branding")), copy});
        run(QStringLiteral("sync"), {});
        const double copied = seconds(timer);
        data.clear(copy);

        timer.restart();
        test::await(service.createBackup(backup, *data.db), kAwaitMs);
        const double backedUp = seconds(timer);

        test::await(data.db->close());
        run(QStringLiteral("sync"), {});
        timer.restart();
        test::await(service.restore(backup), kAwaitMs);
        const double restored = seconds(timer);
        timer.restart();
        settings::BackupService::waitForLeftoverRemoval();
        removalTotal += seconds(timer);
        run(QStringLiteral("sync"), {});
        QFile::remove(data.support.filePath(QStringLiteral("restore-pending.txt")));
        data.clear(backup);
        data.db = std::make_unique<store::AppDatabase>(data.support);
        if (test::await(store::probeDatabase(*data.db))) {
            qFatal("the restored database did not open");
        }

        state.SetIterationTime(backedUp);
        copyTotal += copied;
        backupTotal += backedUp;
        restoreTotal += restored;
        backupRatios.push_back(backedUp / copied);
        restoreRatios.push_back(restored / copied);
    }
    const double n = static_cast<double>(state.iterations());
    const auto [backupLow, backupHigh] =
        std::minmax_element(backupRatios.begin(), backupRatios.end());
    const auto [restoreLow, restoreHigh] =
        std::minmax_element(restoreRatios.begin(), restoreRatios.end());
    state.counters["backup_x_min"] = *backupLow;
    state.counters["backup_x_max"] = *backupHigh;
    state.counters["restore_x_min"] = *restoreLow;
    state.counters["restore_x_max"] = *restoreHigh;
    state.counters["removal_s"] = removalTotal / n;
    state.counters["files"] = static_cast<double>(data.files);
    state.counters["cp_sync_s"] = copyTotal / n;
    state.counters["backup_s"] = backupTotal / n;
    state.counters["restore_s"] = restoreTotal / n;
    state.counters["backup_x"] = backupTotal / copyTotal;
    state.counters["restore_x"] = restoreTotal / copyTotal;
}
// 50 protocols (about 0.5 GB) for a quick comparison, 200 (about 2 GB) as a
// workshop's few years.
BENCHMARK(BM_BackupAndRestoreBesideCopyAndSync)
    ->ArgName("protocols")
    ->Arg(50)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(bench::iterations(5))
    ->Unit(benchmark::kSecond);

}  // namespace
