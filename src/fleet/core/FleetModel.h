#pragma once

#include "fleet/core/FleetSnapshot.h"
#include "store/platform/Clock.h"
#include "store/sql/CombinedWatch.h"

#include <vector>

class QTimer;

namespace welmora::store {
class ClientRepository;
class ProtocolRepository;
class ReservationRepository;
class VehicleRepository;
}  // namespace welmora::store

namespace welmora::fleet {

// A live stream of fleet snapshots; bound to a widget like any watch.
using FleetStream = store::CombinedWatch<FleetSnapshot, std::vector<Vehicle>, std::vector<Protocol>,
                                         std::vector<Client>, std::vector<Reservation>>;

// Combines the live vehicles, protocols, clients and planned reservations
// into fleet snapshots. Each screen that shows fleet state builds its own
// model and stream; nothing is shared or cached between them.
class FleetModel {
public:
    FleetModel(store::VehicleRepository& vehicles, store::ProtocolRepository& protocols,
               store::ClientRepository& clients, store::ReservationRepository& reservations,
               const store::Clock& clock);

    // A new stream with its own four watch queries, owned by `owner`. The
    // first snapshot comes once all four have answered, then one after every
    // change of any of them that changes the snapshot (a draft's autosave
    // gives none), and one more when an open handover reaches its expected
    // return. Snapshots are built and compared off the window thread.
    FleetStream* watch(QObject* owner) const;

    // The single-shot timer of a stream made by watch() that rebuilds the
    // snapshot when it goes stale; for tests, which fire it themselves.
    static QTimer* staleTimer(const FleetStream* stream);

private:
    store::VehicleRepository& vehicles_;
    store::ProtocolRepository& protocols_;
    store::ClientRepository& clients_;
    store::ReservationRepository& reservations_;
    const store::Clock& clock_;
};

}  // namespace welmora::fleet
