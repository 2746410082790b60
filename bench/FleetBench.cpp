#include "BenchData.h"
#include "ProtocolServices.h"

#include "fleet/core/FleetModel.h"
#include "fleet/core/FleetSnapshot.h"
#include "store/records/Companions.h"
#include "store/repositories/ClientRepository.h"
#include "store/repositories/ReservationRepository.h"
#include "store/repositories/VehicleRepository.h"
#include "support/Await.h"
#include "support/RecordFactory.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <ctime>
#include <vector>

using namespace welmora;

namespace {

// A fleet of `vehicles` cars after years of use: `protocols` protocols, half
// of them closed handovers and half their closed returns, except that every
// car's newest handover is still out; 300 clients and 200 planned reservations.
// A handover follows the one before it by twenty minutes, so that 100,000
// protocols from January 2023 end in late 2024, before the benchmarks' now.
struct FleetData {
    std::vector<store::Vehicle> vehicles;
    std::vector<store::Protocol> protocols;
    std::vector<store::Client> clients;
    std::vector<store::Reservation> reservations;

    FleetData(int vehicleCount, int protocolCount)
    {
        const store::DateTime start = store::DateTime::local(2023, 1, 1, 8, 0);
        for (int v = 0; v < vehicleCount; ++v) {
            vehicles.push_back(test::recordOf<store::Vehicle>(store::VehiclesCompanion::insert(
                QStringLiteral("v%1").arg(v), start, start, QStringLiteral("WX %1").arg(v))));
        }
        for (int c = 0; c < 300; ++c) {
            clients.push_back(test::recordOf<store::Client>(store::ClientsCompanion::insert(
                QStringLiteral("c%1").arg(c), start, start, QStringLiteral("Klient %1").arg(c))));
        }
        const int pairs = protocolCount / 2;
        for (int i = pairs - 1; i >= 0; --i) {  // newest first, as the watch delivers them
            const store::DateTime issued = start.addSecs(qint64(i) * 20 * 60);
            const QString vehicle = QStringLiteral("v%1").arg(i % vehicleCount);
            const QString client = QStringLiteral("c%1").arg(i % 300);
            const QString issueId = QStringLiteral("i%1").arg(i);
            if (i < pairs - vehicleCount) {
                auto back = store::ProtocolsCompanion::insert(
                    QStringLiteral("r%1").arg(i), issued.addDays(2), issued.addDays(2), vehicle,
                    client, store::ProtocolKind::return_, QStringLiteral("ZWR/%1").arg(i));
                back.setStatus(store::ProtocolStatus::finalized)
                    .setFinalizedAt(issued.addDays(2))
                    .setRelatedProtocolId(issueId);
                protocols.push_back(test::recordOf<store::Protocol>(back));
            }
            auto issue = store::ProtocolsCompanion::insert(issueId, issued, issued, vehicle, client,
                                                           store::ProtocolKind::issue,
                                                           QStringLiteral("WYD/%1").arg(i));
            issue.setStatus(store::ProtocolStatus::finalized)
                .setFinalizedAt(issued)
                .setExpectedReturnAt(issued.addDays(3));
            protocols.push_back(test::recordOf<store::Protocol>(issue));
        }
        for (int r = 0; r < 200; ++r) {
            store::ReservationsCompanion row;
            const store::DateTime from = start.addDays(400 + r);
            row.setId(QStringLiteral("res%1").arg(r))
                .setCreatedAt(start)
                .setUpdatedAt(start)
                .setVehicleId(QStringLiteral("v%1").arg(r % vehicleCount))
                .setKind(store::ReservationKind::reservation)
                .setStartAt(from)
                .setEndAt(from.addDays(1))
                .setTitle(QStringLiteral("Rezerwacja %1").arg(r))
                .setClientId(QStringLiteral("c%1").arg(r % 300))
                .setStatus(store::ReservationStatus::planned);
            reservations.push_back(test::recordOf<store::Reservation>(row));
        }
    }
};

const store::DateTime kNow = store::DateTime::local(2026, 12, 16, 12, 0);

// One whole snapshot; this runs on a pool thread.
void BM_FleetSnapshotBuild(benchmark::State& state)
{
    const FleetData data(200, int(state.range(0)));
    for (auto _ : state) {
        fleet::FleetSnapshot snapshot = fleet::buildFleetSnapshot(
            data.vehicles, data.protocols, data.clients, data.reservations, kNow);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_FleetSnapshotBuild)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("protocols")
    ->Unit(benchmark::kMillisecond);

using bench::threadCpuMs;

// Runs the event loop until the stream has delivered more than `before`
// snapshots (bench::kWaitMs at most). The loop sleeps until an event comes and
// wakes for nothing else, so that the thread's CPU time is the work alone.
bool waitForDelivery(fleet::FleetStream* stream, const int& deliveries, int before)
{
    QEventLoop loop;
    QObject::connect(stream, &store::CombinedWatchBase::changed, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(bench::kWaitMs);
    while (deliveries <= before && timeout.isActive()) {
        loop.exec();
    }
    return deliveries > before;
}

// A fleet stream over a generated database of `protocols` protocols (100
// handovers still out), as a screen makes it. One iteration changes one
// protocol so that the fleet changes with it: a return draft opened for a
// handover still out (its car is back), and in the next iteration deleted
// again (the car is out again); then it waits until the stream has delivered
// the snapshot that follows. (A change that leaves the fleet as it was, such
// as a draft's autosave, is not delivered at all.) window_ms is the window
// thread's CPU time for all of it: the write, the protocol list's delivery,
// the hand-over of the four lists to the build on the pool and the delivery
// of its result.
void BM_FleetWindowThreadPerChange(benchmark::State& state)
{
    const bench::BenchData data(100, int(state.range(0)) / 2 - 50);
    bench::ProtocolServices s(data);
    store::VehicleRepository vehicles(*s.db, s.clock);
    store::ClientRepository clients(*s.db, s.clock);
    store::ReservationRepository reservations(*s.db, s.clock);
    QObject owner;
    fleet::FleetStream* stream =
        fleet::FleetModel(vehicles, s.protocols, clients, reservations, s.clock).watch(&owner);
    int deliveries = 0;
    QObject::connect(stream, &store::CombinedWatchBase::changed, &owner,
                     [&deliveries] { ++deliveries; });
    if (!waitForDelivery(stream, deliveries, 0) || stream->hasError()) {
        state.SkipWithError(bench::notWithinWait("the fleet stream did not deliver").c_str());
        return;
    }

    QString returnDraft;  // while there is one
    double windowMs = 0;
    for (auto _ : state) {
        const int before = deliveries;
        const double cpuBefore = threadCpuMs();
        if (returnDraft.isEmpty()) {
            returnDraft =
                test::await(s.protocols.createReturnDraft(QStringLiteral("o0")), bench::kWaitMs)
                    .id();
        } else {
            test::await(s.protocols.deleteDraft(returnDraft), bench::kWaitMs);
            returnDraft.clear();
        }
        const bool done = waitForDelivery(stream, deliveries, before);
        windowMs += threadCpuMs() - cpuBefore;
        if (!done || stream->hasError()) {
            state.SkipWithError(
                bench::notWithinWait("the fleet stream did not follow the change").c_str());
            break;
        }
    }
    state.counters["window_ms"] = benchmark::Counter(windowMs, benchmark::Counter::kAvgIterations);
    state.counters["events"] = double(stream->hasData() ? stream->value().events.size() : 0);
}
BENCHMARK(BM_FleetWindowThreadPerChange)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("protocols")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
