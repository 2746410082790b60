#include "BenchData.h"
#include "ProtocolServices.h"
#include "fleet/core/FleetModel.h"
#include "services/AppServices.h"
#include "services/ProtocolParties.h"
#include "shell/dashboard/DashboardPage.h"
#include "shell/dashboard/FleetStatusPanel.h"
#include "shell/dashboard/LoadingCard.h"
#include "shell/dashboard/UpcomingReservationsPanel.h"
#include "store/sql/WatchShare.h"
#include "support/FakeEntrances.h"
#include "support/FakeSeams.h"
#include "support/MemorySecretStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <ctime>

using namespace welmora;

namespace {

using bench::threadCpuMs;
using bench::waitFor;

// Runs the event loop, sleeping in between, for a quarter of a second, then
// lays out and paints whatever is still dirty.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(250, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The loop of waitForDeliveries while it runs: each counted delivery wakes it.
QEventLoop* waitingLoop = nullptr;

// Runs the event loop until `done` holds (60 s at most), looking again after
// every counted delivery only: the loop sleeps in between and wakes for
// nothing else, so that the thread's CPU time is the work alone.
template <class F>
bool waitForDeliveries(F done)
{
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(60000);
    waitingLoop = &loop;
    while (!done() && timeout.isActive()) {
        loop.exec();
    }
    waitingLoop = nullptr;
    return done();
}

// Counts the deliveries of a watch or a fleet stream.
template <class W>
int* countDeliveries(W* watch, QObject* owner)
{
    auto* count = new int(0);
    QObject::connect(watch, &W::changed, owner, [count] {
        ++*count;
        if (waitingLoop) {
            waitingLoop->quit();
        }
    });
    QObject::connect(owner, &QObject::destroyed, [count] { delete count; });
    return count;
}

// The dashboard over a database of `protocols` protocols (100 handovers
// still out), shown at 1280 x 800. One iteration changes one draft (its mileage)
// and waits until every stream that this change reaches has been delivered
// and shown: the page's own list of all protocols and its newest eight, and
// the fleet stream, which the page and its two fleet panels share; then
// whatever the change made dirty is laid out and painted. window_ms is the window thread's CPU time
// for all of it, the write included; the wall clock includes the database worker's queries and the
// snapshots built on the pool.
void BM_DashboardUpdateAfterOneChange(benchmark::State& state)
{
    const bench::BenchData data(100, int(state.range(0)) / 2 - 50);
    std::unique_ptr<store::AppDatabase> db = data.open();
    auto clock = std::make_shared<store::UtcClock>();
    bench::NoFirstProtocolMarker marker;
    services::AppServices services(
        *db,
        services::AppSeams{
            data.dataDir(), clock, std::make_shared<test::MemorySecretStore>(),
            std::make_shared<test::FakeFileDialogs>(), std::make_shared<test::FakeDocumentOpener>(),
            std::make_shared<test::FakeAppExit>(), std::make_shared<test::FakeDocumentSharer>()},
        marker);
    services.setEntrances(std::make_unique<test::RecordingProtocolEntrances>(),
                          std::make_unique<test::RecordingFleetEntrances>());

    auto* page = new shell::DashboardPage(services);
    page->resize(1280 - 216, 800);
    page->show();
    QObject owner;
    auto* all = page->watches()->get(services.protocols, &store::ProtocolRepository::watchAll);
    auto* recent =
        page->watches()->get(services.protocols, &store::ProtocolRepository::watchRecent);
    int* allCount = countDeliveries(all, &owner);
    int* recentCount = countDeliveries(recent, &owner);
    std::vector<int*> fleetCounts = {countDeliveries(page->fleetStream(), &owner)};
    for (auto* panel : page->findChildren<shell::FleetStatusPanel*>()) {
        fleetCounts.push_back(countDeliveries(panel->stream(), &owner));
    }
    for (auto* panel : page->findChildren<shell::UpcomingReservationsPanel*>()) {
        fleetCounts.push_back(countDeliveries(panel->stream(), &owner));
    }
    const auto settled = [&] {
        return page->findChildren<shell::LoadingCard*>().isEmpty() &&
               page->fleetStream()->hasData();
    };
    if (!waitFor(settled)) {
        state.SkipWithError("the dashboard did not load");
        delete page;
        return;
    }
    const store::Protocol draft = test::await(
        services.protocols.createIssueDraft(QStringLiteral("c1"), QStringLiteral("v1")));
    waitFor([&] { return recent->hasData() && recent->value().front().id() == draft.id(); });
    // The new draft rebuilt the table of recent protocols: its rows still ask
    // for their clients and vehicles and it is not painted yet. That is the
    // tail of loading, not the update after a change, so it ends before the
    // clock runs.
    waitFor([&] { return page->parties().pending() == 0; });
    settle();

    qint64 mileage = 1;
    double windowMs = 0;
    for (auto _ : state) {
        const int allBefore = *allCount;
        const int recentBefore = *recentCount;
        std::vector<int> fleetBefore;
        for (int* n : fleetCounts) {
            fleetBefore.push_back(*n);
        }
        const double cpuBefore = threadCpuMs();
        store::DraftConditions change;
        change.mileageKm = mileage++;
        test::await(services.protocols.updateDraft(draft.id(), change));
        const bool done = waitForDeliveries([&] {
            if (*allCount == allBefore || *recentCount == recentBefore) {
                return false;
            }
            for (size_t i = 0; i < fleetCounts.size(); ++i) {
                if (*fleetCounts[i] == fleetBefore[i]) {
                    return false;
                }
            }
            return true;
        });
        // Whatever the change made dirty is laid out and painted now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        windowMs += threadCpuMs() - cpuBefore;
        if (!done) {
            state.SkipWithError("the dashboard did not follow the change");
            break;
        }
    }
    state.counters["window_ms"] = benchmark::Counter(windowMs, benchmark::Counter::kAvgIterations);
    state.counters["fleet_streams"] = double(fleetCounts.size());
    delete page;
}
BENCHMARK(BM_DashboardUpdateAfterOneChange)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("protocols")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
