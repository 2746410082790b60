/*
 * Gives vehicle statuses their labels and tones, and draws facts about vehicles from protocol
 * lists and vehicle records. The functions are independent and keep no state. findOpenIssue and
 * latestProtocolMileage take the first fit, so their answer depends on the order of the caller's
 * list; latestMileageByVehicle compares creation times itself and needs no sorted list.
 */
#include "fleet/core/VehicleRules.h"

#include "fleet/core/FleetSnapshot.h"
#include "store/records/Domain.h"

#include <QSet>

#include <algorithm>

namespace welmora::fleet {

QString vehicleStatusLabel(VehicleFleetStatus status)
{
    switch (status) {
    case VehicleFleetStatus::available:
        return QStringLiteral("Dostępny");
    case VehicleFleetStatus::issued:
        return QStringLiteral("U klienta");
    case VehicleFleetStatus::reserved:
        return QStringLiteral("Zarezerwowany");
    case VehicleFleetStatus::service:
        return QStringLiteral("Serwis");
    case VehicleFleetStatus::unavailable:
        break;
    }
    return QStringLiteral("Niedostępny");
}

store::StatusTone vehicleStatusTone(VehicleFleetStatus status)
{
    switch (status) {
    case VehicleFleetStatus::available:
        return store::StatusTone::success;
    // Both share one tone, so only the label tells them apart.
    case VehicleFleetStatus::issued:
    case VehicleFleetStatus::reserved:
        return store::StatusTone::info;
    case VehicleFleetStatus::service:
        return store::StatusTone::warning;
    case VehicleFleetStatus::unavailable:
        break;
    }
    return store::StatusTone::danger;
}

std::optional<store::Protocol> findOpenIssue(const std::vector<store::Protocol>& protocols)
{
    // Returns are gathered first because one may stand before or after its handover in the list.
    // With closed handovers A and B and a return naming A, the result is B.
    QSet<QString> returned;
    for (const store::Protocol& p : protocols) {
        if (p.kind() == store::ProtocolKind::return_ && p.relatedProtocolId()) {
            returned.insert(*p.relatedProtocolId());
        }
    }
    for (const store::Protocol& p : protocols) {
        if (p.kind() == store::ProtocolKind::issue &&
            p.status() == store::ProtocolStatus::finalized && !returned.contains(p.id())) {
            return p;
        }
    }
    return std::nullopt;
}

std::optional<qint64> latestProtocolMileage(const std::vector<store::Protocol>& protocols)
{
    for (const store::Protocol& p : protocols) {
        // Only presence is tested, so a stored 0 counts as a mileage.
        if (p.mileageKm()) {
            return p.mileageKm();
        }
    }
    return std::nullopt;
}

QHash<QString, qint64> latestMileageByVehicle(const std::vector<store::Protocol>& protocols)
{
    // One pass instead of sorting a copy: per vehicle the protocol that the
    // newest-first order puts first, so of two created at the same moment the
    // one earlier in the list.
    QHash<QString, const store::Protocol*> newest;
    for (const store::Protocol& p : protocols) {
        if (!p.mileageKm()) {
            continue;
        }
        // The first access to a vehicle inserts a null pointer, which the next test takes as "none
        // yet". The newest protocol wins, not the highest mileage.
        const store::Protocol*& kept = newest[p.vehicleId()];
        if (!kept || compareByCreatedDesc(p, *kept)) {
            kept = &p;
        }
    }
    QHash<QString, qint64> mileage;
    mileage.reserve(newest.size());
    for (auto it = newest.cbegin(); it != newest.cend(); ++it) {
        // Protocols without a mileage were skipped above, so there is a value to read. The
        // pointers lead into `protocols`, which stays unchanged meanwhile.
        mileage.insert(it.key(), *it.value()->mileageKm());
    }
    return mileage;
}

bool matchesVehicleSearch(const store::Vehicle& vehicle, const QString& query)
{
    const auto has = [&query](const std::optional<QString>& text) {
        return text.value_or(QString()).toLower().contains(query);
    };
    // One field must hold the whole query: "toyota corolla" does not match make "Toyota" with
    // model "Corolla".
    return vehicle.registrationNumber().toLower().contains(query) || has(vehicle.make()) ||
           has(vehicle.model()) || has(vehicle.vin());
}

QString vehicleName(const store::Vehicle& vehicle)
{
    // Trimming removes the blank left over when one part is missing; with neither, the name is
    // empty.
    return store::trimmed(vehicle.make().value_or(QString()) + QLatin1Char(' ') +
                          vehicle.model().value_or(QString()));
}

}  // namespace welmora::fleet
