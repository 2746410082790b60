#include "BenchData.h"
#include "ProtocolServices.h"

#include "fleet/ui/VehiclesPage.h"
#include "protocols/ui/ProtocolsPage.h"
#include "services/AppServices.h"
#include "store/sql/Watch.h"
#include "support/FakeEntrances.h"
#include "support/FakeSeams.h"
#include "support/MemorySecretStore.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace welmora;

namespace {

// 100 handovers still out and 4,950 closed pairs: 10,000 protocols.
constexpr int kOpenIssues = 100;
constexpr int kPairs = 4950;
constexpr int kPageWidth = 1280 - 216;
constexpr int kPageHeight = 800;

using bench::residentMb;
using bench::threadCpuMs;
using bench::waitFor;

// Runs the event loop, sleeping in between, for `ms`, then lays out and paints
// whatever is still dirty.
void settle(int ms = 250)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The services of the program over one generated data set, with the screens
// of other subsystems recorded instead of opened.
struct Program {
    bench::BenchData data{kOpenIssues, kPairs};
    std::unique_ptr<store::AppDatabase> db = data.open();
    bench::NoFirstProtocolMarker marker;
    services::AppServices services{
        *db,
        services::AppSeams{
            data.dataDir(), std::make_shared<store::UtcClock>(),
            std::make_shared<test::MemorySecretStore>(), std::make_shared<test::FakeFileDialogs>(),
            std::make_shared<test::FakeDocumentOpener>(), std::make_shared<test::FakeAppExit>(),
            std::make_shared<test::FakeDocumentSharer>()},
        marker};

    Program()
    {
        services.setEntrances(std::make_unique<test::RecordingProtocolEntrances>(),
                              std::make_unique<test::RecordingFleetEntrances>());
    }
};

QAbstractScrollArea* protocolsScroll(QWidget* page)
{
    return page->findChild<QAbstractScrollArea*>(QStringLiteral("protocolsScroll"));
}

// The protocols page over 10,000 protocols, shown at 1280 x 800 less the
// sidebar, scrolled from the top to the bottom a page at a time, as fast as
// the window thread lets it (a held Page Down, a flung scroll bar). One frame
// is one step: the scroll bar moved, everything that it made dirty laid out
// and painted, and whatever else waited on the window thread (rows coming
// in, their parties arriving). worst_frame_ms is the longest of those steps
// on the wall clock of the window thread, rss_growth_mb the resident memory
// after the scroll above what it was before it. A scroll that has not reached
// the bottom after 120 s (or has taken more than 1.5 GB) stops there;
// reached tells how far it came.
void BM_ProtocolsPageScrolledToTheEnd(benchmark::State& state)
{
    Program program;
    auto* page = new protocols::ProtocolsPage(program.services);
    page->resize(kPageWidth, kPageHeight);
    page->show();
    if (!waitFor(
            [&] { return page->shownProtocols().size() == size_t(kOpenIssues + 2 * kPairs); })) {
        state.SkipWithError(bench::notWithinWait("the page did not load").c_str());
        delete page;
        return;
    }
    settle(500);
    QAbstractScrollArea* scroll = protocolsScroll(page);
    if (!scroll) {
        state.SkipWithError("no list to scroll");
        delete page;
        return;
    }
    QScrollBar* bar = scroll->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(0);
        settle(500);
        const double rssBefore = residentMb();
        double worst = 0;
        double total = 0;
        int frames = 0;
        QElapsedTimer budget;
        budget.start();
        while (bar->value() < bar->maximum() && budget.elapsed() < 120000 &&
               residentMb() - rssBefore < 1536) {
            QElapsedTimer frame;
            frame.start();
            bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            const double ms = double(frame.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            total += ms;
            ++frames;
        }
        const double reached =
            bar->maximum() > 0 ? double(bar->value()) / double(bar->maximum()) : 1.0;
        settle(500);
        state.counters["worst_frame_ms"] = worst;
        state.counters["mean_frame_ms"] = frames ? total / frames : 0;
        state.counters["frames"] = frames;
        state.counters["reached"] = reached;
        state.counters["rss_before_mb"] = rssBefore;
        state.counters["rss_growth_mb"] = residentMb() - rssBefore;
    }
    delete page;
}
BENCHMARK(BM_ProtocolsPageScrolledToTheEnd)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Counts the deliveries of every stream of `page`, so that a write can be
// followed until all of them are quiet.
struct Deliveries {
    int count = 0;

    void track(QWidget* page, QObject* owner)
    {
        for (auto* watch : page->findChildren<store::WatchBase*>()) {
            QObject::connect(watch, &store::WatchBase::changed, owner, [this] { ++count; });
        }
        for (auto* watch : page->findChildren<store::CombinedWatchBase*>()) {
            QObject::connect(watch, &store::CombinedWatchBase::changed, owner, [this] { ++count; });
        }
    }
};

// One protocol written (a draft's mileage, as the wizard's autosave does) while
// the protocols page and the vehicles page both exist in one stack over 10,000
// protocols: argument 0 shows the protocols page (the vehicles page hidden), 1
// the vehicles page, 2 the protocols page without a vehicles page. window_ms is the window thread's
// CPU time from the write until every stream of both pages has delivered and been quiet for 150 ms,
// everything dirty laid out and painted; the database worker's and the pool's
// work is not in it.
void BM_OneProtocolWrittenBesideBothPages(benchmark::State& state)
{
    Program program;
    QStackedWidget stack;
    auto* protocolsPage = new protocols::ProtocolsPage(program.services);
    stack.addWidget(protocolsPage);
    // Argument 2: the protocols page alone, to tell its share.
    QWidget* vehiclesPage = nullptr;
    if (state.range(0) < 2) {
        vehiclesPage = new fleet::VehiclesPage(program.services);
        stack.addWidget(vehiclesPage);
    }
    stack.setCurrentIndex(int(std::min<int64_t>(state.range(0), 1)));
    stack.resize(kPageWidth, kPageHeight);
    stack.show();
    QObject owner;
    Deliveries deliveries;
    deliveries.track(protocolsPage, &owner);
    if (vehiclesPage) {
        deliveries.track(vehiclesPage, &owner);
    }
    if (!waitFor([&] {
            return protocolsPage->shownProtocols().size() == size_t(kOpenIssues + 2 * kPairs);
        })) {
        state.SkipWithError(bench::notWithinWait("the page did not load").c_str());
        return;
    }
    const store::Protocol draft = test::await(
        program.services.protocols.createIssueDraft(QStringLiteral("c1"), QStringLiteral("v1")));
    if (!waitFor([&] { return protocolsPage->shownProtocols().front().id() == draft.id(); })) {
        state.SkipWithError(bench::notWithinWait("the page did not show the new draft").c_str());
        return;
    }
    settle(1000);

    qint64 mileage = 1;
    double windowMs = 0;
    for (auto _ : state) {
        const int before = deliveries.count;
        const double cpuBefore = threadCpuMs();
        store::DraftConditions change;
        change.mileageKm = mileage++;
        test::await(program.services.protocols.updateDraft(draft.id(), change));
        if (!waitFor([&] { return deliveries.count > before; })) {
            state.SkipWithError(bench::notWithinWait("no stream followed the change").c_str());
            break;
        }
        // Quiet: no delivery for 150 ms.
        int seen = -1;
        while (seen != deliveries.count) {
            seen = deliveries.count;
            settle(150);
        }
        windowMs += threadCpuMs() - cpuBefore;
    }
    state.counters["window_ms"] = benchmark::Counter(windowMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneProtocolWrittenBesideBothPages)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("vehicles_shown")
    ->Iterations(bench::iterations(10))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
