#include "fleet/core/FleetSnapshot.h"
#include "store/records/Companions.h"
#include "support/RecordFactory.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace welmora;

namespace {

// A fleet of `vehicles` cars after years of use: `protocols` protocols, half
// of them closed handovers and half their closed returns, except that every
// car's newest handover is still out; 300 clients and 200 planned reservations.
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
            const store::DateTime issued = start.addSecs(qint64(i) * 3 * 3600);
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
    ->ArgName("protocols")
    ->Unit(benchmark::kMillisecond);

// What the window thread does when the protocol list changed: it takes the
// new list as a shared immutable copy for the build on the pool.
void BM_FleetWindowThreadPerChange(benchmark::State& state)
{
    const FleetData data(200, int(state.range(0)));
    for (auto _ : state) {
        auto shared = std::make_shared<const std::vector<store::Protocol>>(data.protocols);
        benchmark::DoNotOptimize(shared);
    }
}
BENCHMARK(BM_FleetWindowThreadPerChange)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("protocols")
    ->Unit(benchmark::kMillisecond);

}  // namespace
