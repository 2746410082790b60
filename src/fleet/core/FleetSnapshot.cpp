/*
 * Turns the stored vehicles, protocols, clients and reservations into one list of events sorted by
 * start, and derives each vehicle's status from it. Closed handovers and planned reservations
 * become events separately and are then merged. The result depends on `now`, because a handover
 * not yet returned ends at its expected return only while that lies ahead; `staleAt` tells when
 * this stops being true and a new snapshot is due. Status queries take their own moment and let
 * the strongest active event decide.
 */
#include "fleet/core/FleetSnapshot.h"

#include <algorithm>

namespace welmora::fleet {

using store::ProtocolKind;
using store::ProtocolStatus;
using store::ReservationKind;
using store::ReservationStatus;

namespace {

FleetEventKind eventKindOf(ReservationKind kind)
{
    switch (kind) {
    case ReservationKind::reservation:
        return FleetEventKind::reservation;
    case ReservationKind::service:
        return FleetEventKind::service;
    case ReservationKind::blocked:
        break;
    }
    return FleetEventKind::blocked;
}

// The return that ends each handover; of several, the last in list order.
QHash<QString, const Protocol*> returnsByHandover(const std::vector<Protocol>& protocols)
{
    // The pointers lead into `protocols`, so the hash must not outlive that list. A return counts
    // whatever its status is.
    QHash<QString, const Protocol*> returns;
    for (const Protocol& p : protocols) {
        if (!p.isDeleted() && p.kind() == ProtocolKind::return_ && p.relatedProtocolId()) {
            returns.insert(*p.relatedProtocolId(), &p);
        }
    }
    return returns;
}

// Only a finalized handover occupies the car on the calendar; a draft gives no event.
bool isClosedHandover(const Protocol& p)
{
    return !p.isDeleted() && p.kind() == ProtocolKind::issue &&
           p.status() == ProtocolStatus::finalized;
}

}  // namespace

// The map points into `clients` and copies nothing: the vector must stay alive and unchanged as
// long as the map is used.
ClientsById clientsById(const std::vector<Client>& clients)
{
    ClientsById byId;
    byId.reserve(static_cast<qsizetype>(clients.size()));
    for (const Client& c : clients) {
        byId.insert(c.id(), &c);
    }
    return byId;
}

std::vector<FleetEvent> issueEventsFromProtocols(const std::vector<Protocol>& protocols,
                                                 const ClientsById& clients, const DateTime& now)
{
    const QHash<QString, const Protocol*> returns = returnsByHandover(protocols);
    std::vector<FleetEvent> events;
    for (const Protocol& p : protocols) {
        if (!isClosedHandover(p)) {
            continue;
        }
        FleetEvent e;
        e.id = QStringLiteral("protocol:") + p.id();
        e.vehicleId = p.vehicleId();
        e.kind = FleetEventKind::issue;
        e.origin = FleetEventOrigin::protocol;
        // The creation time stands in when no finalizing time is recorded, here and for the return
        // below.
        e.start = p.finalizedAt().value_or(p.createdAt());
        // A recorded return decides the end, even if the expected one was later. Without it, a
        // return expected at 12:00 gives the end 12:00 when built at 10:00, and no end when built
        // at 13:00. That missing end is what lets isOverdue report the handover as late.
        if (const Protocol* back = returns.value(p.id())) {
            e.end = back->finalizedAt().value_or(back->createdAt());
        } else if (p.expectedReturnAt() && now.isBefore(*p.expectedReturnAt())) {
            e.end = p.expectedReturnAt();
        }
        e.expectedReturnAt = p.expectedReturnAt();
        // The lookup gives null for a client not in the list; the event is kept with a substitute
        // title, since the car is still out.
        const Client* client = clients.value(p.clientId());
        e.title = client ? client->fullName() : QStringLiteral("Klient usunięty");
        e.subtitle = p.documentNumber();
        e.protocolId = p.id();
        e.clientId = p.clientId();
        events.push_back(std::move(e));
    }
    return events;
}

std::vector<FleetEvent> reservationEvents(const std::vector<Reservation>& reservations,
                                          const ClientsById& clients)
{
    std::vector<FleetEvent> events;
    events.reserve(reservations.size());
    for (const Reservation& r : reservations) {
        if (r.isDeleted() || r.status() != ReservationStatus::planned) {
            continue;
        }
        FleetEvent e;
        e.id = QStringLiteral("reservation:") + r.id();
        e.vehicleId = r.vehicleId();
        e.kind = eventKindOf(r.kind());
        e.origin = FleetEventOrigin::reservation;
        e.start = r.startAt();
        e.end = r.endAt();
        e.title = r.title();
        // A reservation may name no client, or one not in the list; either way it simply has no
        // subtitle.
        if (r.clientId()) {
            if (const Client* client = clients.value(*r.clientId())) {
                e.subtitle = client->fullName();
            }
        }
        e.reservationId = r.id();
        e.clientId = r.clientId();
        events.push_back(std::move(e));
    }
    return events;
}

FleetSnapshot buildFleetSnapshot(std::vector<Vehicle> vehicles,
                                 const std::vector<Protocol>& protocols,
                                 const std::vector<Client>& clients,
                                 const std::vector<Reservation>& reservations, const DateTime& now)
{
    const ClientsById byId = clientsById(clients);
    FleetSnapshot snapshot;
    snapshot.vehicles = std::move(vehicles);
    snapshot.events = issueEventsFromProtocols(protocols, byId, now);
    std::vector<FleetEvent> planned = reservationEvents(reservations, byId);
    // Handovers go in first and the sort is stable, so of two events with the same start the
    // handover comes before the reservation.
    snapshot.events.insert(snapshot.events.end(), std::make_move_iterator(planned.begin()),
                           std::make_move_iterator(planned.end()));
    std::stable_sort(snapshot.events.begin(), snapshot.events.end(), compareByStart);
    // Finds the earliest moment at which an event would be built differently. With returns
    // expected at 12:00 and 15:00 and `now` at 10:00 it is 12:00; a snapshot built at 12:00 then
    // gives 15:00. With no such handover it stays empty.
    for (const FleetEvent& e : snapshot.events) {
        // An issue event that ends at its expected return took that end only
        // because the return still lay ahead.
        if (e.kind == FleetEventKind::issue && e.end && e.expectedReturnAt &&
            *e.end == *e.expectedReturnAt && now.isBefore(*e.end) &&
            (!snapshot.staleAt || e.end->isBefore(*snapshot.staleAt))) {
            snapshot.staleAt = e.end;
        }
    }
    return snapshot;
}

// Returns copies in the snapshot's order, by start, that stay valid after the snapshot is gone.
std::vector<FleetEvent> eventsOfVehicle(const FleetSnapshot& snapshot, const QString& vehicleId)
{
    std::vector<FleetEvent> events;
    for (const FleetEvent& e : snapshot.events) {
        if (e.vehicleId == vehicleId) {
            events.push_back(e);
        }
    }
    return events;
}

namespace {

// What an active event of this kind makes its vehicle.
VehicleFleetStatus statusDuring(FleetEventKind kind)
{
    switch (kind) {
    case FleetEventKind::issue:
        return VehicleFleetStatus::issued;
    case FleetEventKind::service:
        return VehicleFleetStatus::service;
    case FleetEventKind::blocked:
        return VehicleFleetStatus::unavailable;
    case FleetEventKind::reservation:
        break;
    }
    return VehicleFleetStatus::reserved;
}

// Of two active events the stronger decides: a handover before service,
// service before blocked, blocked before a reservation.
int strength(VehicleFleetStatus status)
{
    switch (status) {
    case VehicleFleetStatus::issued:
        return 4;
    case VehicleFleetStatus::service:
        return 3;
    case VehicleFleetStatus::unavailable:
        return 2;
    case VehicleFleetStatus::reserved:
        return 1;
    case VehicleFleetStatus::available:
        break;
    }
    return 0;
}

// Only a strictly stronger status replaces the present one, so the order of the events does not
// matter: service and a reservation active together give service either way.
void takeStronger(VehicleFleetStatus& status, const FleetEvent& e, const DateTime& t)
{
    if (e.isActiveAt(t)) {
        const VehicleFleetStatus during = statusDuring(e.kind);
        if (strength(during) > strength(status)) {
            status = during;
        }
    }
}

}  // namespace

// The vehicle id is not looked at, so `events` must belong to one vehicle, as the result of
// eventsOfVehicle does. With nothing active at `t` the answer is available.
VehicleFleetStatus vehicleFleetStatusAt(const std::vector<FleetEvent>& events, const DateTime& t)
{
    VehicleFleetStatus status = VehicleFleetStatus::available;
    for (const FleetEvent& e : events) {
        takeStronger(status, e, t);
    }
    return status;
}

QHash<QString, VehicleFleetStatus> vehicleStatusesAt(const FleetSnapshot& snapshot,
                                                     const DateTime& t)
{
    // One pass over all events, not one per vehicle: ten years of handovers
    // are thousands of events, and this runs on the window thread.
    QHash<QString, VehicleFleetStatus> statuses;
    statuses.reserve(qsizetype(snapshot.vehicles.size()));
    // Each vehicle is entered first, so one without events is still in the result, as available.
    for (const Vehicle& v : snapshot.vehicles) {
        statuses.insert(v.id(), VehicleFleetStatus::available);
    }
    for (const FleetEvent& e : snapshot.events) {
        // Checked before the lookup, so that events not active at `t` cost no hash search.
        if (!e.isActiveAt(t)) {
            continue;
        }
        // find adds no entry, so an event whose vehicle is not in the snapshot is passed over and
        // does not bring an unknown id into the result.
        const auto it = statuses.find(e.vehicleId);
        if (it != statuses.end()) {
            takeStronger(*it, e, t);
        }
    }
    return statuses;
}

// Newest first. Equal creation times compare as equal, so their order depends on the sort that
// uses this.
bool compareByCreatedDesc(const Protocol& a, const Protocol& b)
{
    return a.createdAt().isAfter(b.createdAt());
}

}  // namespace welmora::fleet
