#include "BenchData.h"
#include "fleet/ui/VehiclesPage.h"
#include "services/AppServices.h"
#include "store/platform/Clock.h"
#include "store/records/Companions.h"
#include "store/repositories/FirstProtocolMarker.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/RowWriter.h"
#include "support/Await.h"
#include "support/FakeEntrances.h"
#include "support/FakeSeams.h"
#include "support/MemorySecretStore.h"
#include "support/RealPhoto.h"
#include "support/TempDir.h"
#include "views/widgets/SearchField.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <ctime>
#include <memory>

using namespace welmora;

namespace {

constexpr int kVehicles = 30;

using bench::residentMb;
using bench::threadCpuMs;

// Runs the event loop, sleeping in between, for `ms`, then lays out and
// paints whatever is still dirty.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

struct NoMarker final : store::FirstProtocolMarker {
    QCoro::Task<void> markFirstProtocolOnce() override { co_return; }
};

// 30 vehicles, each with its own copy of a 4032 x 3024 phone photo.
struct Fleet {
    test::TempDataDir dir;
    std::unique_ptr<store::AppDatabase> db = std::make_unique<store::AppDatabase>(dir.dataDir());
    NoMarker marker;
    std::unique_ptr<services::AppServices> services;

    Fleet()
    {
        services = std::make_unique<services::AppServices>(
            *db,
            services::AppSeams{dir.dataDir(), std::make_shared<store::UtcClock>(),
                               std::make_shared<test::MemorySecretStore>(),
                               std::make_shared<test::FakeFileDialogs>(),
                               std::make_shared<test::FakeDocumentOpener>(),
                               std::make_shared<test::FakeAppExit>(),
                               std::make_shared<test::FakeDocumentSharer>()},
            marker);
        services->setEntrances(std::make_unique<test::RecordingProtocolEntrances>(),
                               std::make_unique<test::RecordingFleetEntrances>());
        const store::DateTime now = store::DateTime::utcTime(2026, 3, 14, 9, 0, 0);
        for (int i = 0; i < kVehicles; ++i) {
            const QString id = QStringLiteral("v%1").arg(i);
            const QString photo =
                dir.filePath(QStringLiteral("vehicle_photos/%1/zdjecie.jpg").arg(id));
            test::copyPhonePhoto(photo);
            auto row = store::VehiclesCompanion::insert(
                id, now, now, QStringLiteral("WX %1").arg(10000 + i * 37));
            row.setMake(QStringLiteral("Skoda")).setModel(QStringLiteral("Octavia"));
            test::await(store::insertRow(*db, row));
            const qint64 changed = test::await(
                db->execute(QStringLiteral("UPDATE vehicles SET photo_path = '%1' WHERE id = '%2'")
                                .arg(photo, id),
                            {}, {}));
            Q_UNUSED(changed);
        }
    }
};

// The vehicles page over 30 cars with phone photos, shown at the size of the
// main window's page area (1280 x 800 less the sidebar). rss_mb is the
// process's resident memory once the page is shown and its photos are in.
// One iteration is one keystroke in the search field (a digit, then its
// deletion), with the pause after which the page applies the search and the
// painting of the result; window_ms is the window thread's CPU time for it.
void BM_VehiclesPageSearchKeystroke(benchmark::State& state)
{
    Fleet fleet;
    const double before = residentMb();
    auto* page = new fleet::VehiclesPage(*fleet.services);
    page->resize(1280 - 216, 800);
    page->show();
    runFor(3000);
    auto* search = page->findChild<views::SearchField*>(QStringLiteral("vehicleSearch"));
    if (!search || !search->isVisible()) {
        state.SkipWithError("the page did not load");
        delete page;
        return;
    }
    const double shown = residentMb();
    QLineEdit* edit = search->lineEdit();
    double windowMs = 0;
    bool type = true;
    for (auto _ : state) {
        const double cpuBefore = threadCpuMs();
        if (type) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
            QCoreApplication::sendEvent(edit, &press);
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &press);
        }
        type = !type;
        runFor(250);
        windowMs += threadCpuMs() - cpuBefore;
    }
    state.counters["window_ms"] = benchmark::Counter(windowMs, benchmark::Counter::kAvgIterations);
    state.counters["rss_before_mb"] = before;
    state.counters["rss_mb"] = shown;
    state.counters["rss_after_mb"] = residentMb();
    // The photos decoded by the time memory was read (all 30 once the page is in).
    state.counters["photos"] = fleet.services->thumbnails.decodes();
    delete page;
}
BENCHMARK(BM_VehiclesPageSearchKeystroke)
    ->Iterations(bench::iterations(6))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
