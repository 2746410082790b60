#include "BenchData.h"
#include "ProtocolServices.h"
#include "fleet/core/FleetModel.h"
#include "services/AppServices.h"
#include "services/ProtocolParties.h"
#include "shell/dashboard/DashboardPage.h"
#include "shell/dashboard/FleetStatusPanel.h"
#include "shell/dashboard/LoadingCard.h"
#include "shell/dashboard/UpcomingReservationsPanel.h"
#include "store/repositories/AuditLog.h"
#include "store/repositories/ProtocolRepository.h"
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
#include <vector>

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

// Runs the event loop until `done` holds (bench::kWaitMs at most), looking
// again after every counted delivery only: the loop sleeps in between and
// wakes for nothing else, so that the thread's CPU time is the work alone.
template <class F>
bool waitForDeliveries(F done)
{
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(bench::kWaitMs);
    waitingLoop = &loop;
    while (!done() && timeout.isActive()) {
        loop.exec();
    }
    waitingLoop = nullptr;
    return done();
}

void wakeTheWait()
{
    if (waitingLoop) {
        waitingLoop->quit();
    }
}

// Counts the deliveries of a watch or a fleet stream.
template <class W>
int* countDeliveries(W* watch, QObject* owner)
{
    auto* count = new int(0);
    QObject::connect(watch, &W::changed, owner, [count] {
        ++*count;
        wakeTheWait();
    });
    QObject::connect(owner, &QObject::destroyed, [count] { delete count; });
    return count;
}

// The delivery counts of the streams that one change reaches.
using Followed = std::vector<int*>;

std::vector<int> seenNow(const Followed& followed)
{
    std::vector<int> seen;
    for (int* n : followed) {
        seen.push_back(*n);
    }
    return seen;
}

// Every stream has delivered since `before` was seen.
bool allPast(const Followed& followed, const std::vector<int>& before)
{
    for (size_t i = 0; i < followed.size(); ++i) {
        if (*followed[i] == before[i]) {
            return false;
        }
    }
    return true;
}

// Lays out and paints whatever is dirty; while rows that came in still wait
// for their clients and vehicles, waits for them and paints again.
bool paintWithParties(shell::DashboardPage* page)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    while (page->parties().pending() > 0) {
        if (!waitForDeliveries([page] { return page->parties().pending() == 0; })) {
            return false;
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return true;
}

// The dashboard over a database of `protocols` protocols (100 handovers
// still out), shown at 1280 x 800. One iteration changes one protocol so that
// every panel changes with it: a return draft opened for a handover still out
// (its car is back), and in the next iteration deleted again (the car is out
// again). It waits until every stream that the change reaches has been
// delivered: the page's list of all protocols, its newest eight, the
// handovers still out, the fleet stream that the page and its two fleet panels
// share, and after the opening the recent audit entries; then whatever the
// change made dirty is laid out and painted, with the parties of a new row.
// window_ms is the window thread's CPU time for all of it, the write
// included; the wall clock includes the database worker's queries and the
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
    QObject::connect(&page->parties(), &services::ProtocolParties::settled, &owner, wakeTheWait);
    store::WatchShare* share = page->watches();
    Followed both;  // reached by the opening and by the deletion
    for (auto make : {&store::ProtocolRepository::watchAll, &store::ProtocolRepository::watchRecent,
                      &store::ProtocolRepository::watchOpenHandovers}) {
        both.push_back(countDeliveries(share->get(services.protocols, make), &owner));
    }
    both.push_back(countDeliveries(page->fleetStream(), &owner));
    for (auto* panel : page->findChildren<shell::FleetStatusPanel*>()) {
        both.push_back(countDeliveries(panel->stream(), &owner));
    }
    for (auto* panel : page->findChildren<shell::UpcomingReservationsPanel*>()) {
        both.push_back(countDeliveries(panel->stream(), &owner));
    }
    Followed opening = both;  // and the audit entry of the opening (the page shows six)
    opening.push_back(
        countDeliveries(share->get(services.auditLog, &store::AuditLog::watchRecent, 6), &owner));
    const auto loaded = [&] {
        return page->findChildren<shell::LoadingCard*>().isEmpty() &&
               page->fleetStream()->hasData() && page->parties().pending() == 0;
    };
    if (!waitFor(loaded)) {
        state.SkipWithError(bench::notWithinWait("the dashboard did not load").c_str());
        delete page;
        return;
    }
    settle();
    paintWithParties(page);

    QString returnDraft;  // while there is one
    double windowMs = 0;
    for (auto _ : state) {
        const Followed& followed = returnDraft.isEmpty() ? opening : both;
        const std::vector<int> before = seenNow(followed);
        const double cpuBefore = threadCpuMs();
        if (returnDraft.isEmpty()) {
            returnDraft = test::await(services.protocols.createReturnDraft(QStringLiteral("o0")),
                                      bench::kWaitMs)
                              .id();
        } else {
            test::await(services.protocols.deleteDraft(returnDraft), bench::kWaitMs);
            returnDraft.clear();
        }
        const bool done =
            waitForDeliveries([&] { return allPast(followed, before); }) && paintWithParties(page);
        windowMs += threadCpuMs() - cpuBefore;
        if (!done) {
            state.SkipWithError(
                bench::notWithinWait("the dashboard did not follow the change").c_str());
            break;
        }
    }
    state.counters["window_ms"] = benchmark::Counter(windowMs, benchmark::Counter::kAvgIterations);
    state.counters["fleet_streams"] = double(both.size() - 3);
    delete page;
}
BENCHMARK(BM_DashboardUpdateAfterOneChange)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("protocols")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
