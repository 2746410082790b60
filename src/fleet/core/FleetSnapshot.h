#pragma once

#include "fleet/core/FleetEvent.h"
#include "store/records/Records.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace welmora::fleet {

using store::Client;
using store::Protocol;
using store::Reservation;
using store::Vehicle;

// Where every vehicle is, as one immutable value: the live vehicles in the
// order the vehicle query gives them (registration number ascending) and the
// calendar events of all of them, earliest start first.
struct FleetSnapshot {
    std::vector<Vehicle> vehicles;
    std::vector<FleetEvent> events;
    // The first moment after the build at which a handover without a return
    // reaches its expected return: from then on its event is open and overdue,
    // so the snapshot must be built again although no table changed.
    std::optional<DateTime> staleAt;

    bool operator==(const FleetSnapshot&) const = default;
};

using ClientsById = QHash<QString, const Client*>;

// Clients by id; a later client with the same id replaces an earlier one.
// The pointers point into `clients`.
ClientsById clientsById(const std::vector<Client>& clients);

// One event per closed, live handover, in input order. It starts when the
// handover was closed (or created, when no closing time is stored) and ends
// when its return was created or closed; without a return it ends at the
// expected return while that lies after `now`, and is open otherwise.
std::vector<FleetEvent> issueEventsFromProtocols(const std::vector<Protocol>& protocols,
                                                 const ClientsById& clients, const DateTime& now);

// One event per planned, live reservation, in input order.
std::vector<FleetEvent> reservationEvents(const std::vector<Reservation>& reservations,
                                          const ClientsById& clients);

// The whole snapshot, built at `now`.
FleetSnapshot buildFleetSnapshot(std::vector<Vehicle> vehicles,
                                 const std::vector<Protocol>& protocols,
                                 const std::vector<Client>& clients,
                                 const std::vector<Reservation>& reservations, const DateTime& now);

// The events of one vehicle, in snapshot order.
std::vector<FleetEvent> eventsOfVehicle(const FleetSnapshot& snapshot, const QString& vehicleId);

// The status of one vehicle at t from its own events: an active handover
// makes it issued; otherwise service before blocked (unavailable) before a
// reservation (reserved); else available.
VehicleFleetStatus vehicleFleetStatusAt(const std::vector<FleetEvent>& events, const DateTime& t);

// The status at t of every vehicle of the snapshot, by vehicle id.
QHash<QString, VehicleFleetStatus> vehicleStatusesAt(const FleetSnapshot& snapshot,
                                                     const DateTime& t);

// Newer createdAt first.
bool compareByCreatedDesc(const Protocol& a, const Protocol& b);

}  // namespace welmora::fleet
