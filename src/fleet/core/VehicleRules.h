#pragma once

#include "fleet/core/FleetEvent.h"
#include "store/records/Records.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace welmora::fleet {

// "Dostępny", "U klienta", "Zarezerwowany", "Serwis", "Niedostępny".
QString vehicleStatusLabel(VehicleFleetStatus status);
// The tone of a status on the vehicle screens.
store::StatusTone vehicleStatusTone(VehicleFleetStatus status);

// The first closed handover of the list that no return (draft or closed)
// names; none when every handover is back or being returned.
std::optional<store::Protocol> findOpenIssue(const std::vector<store::Protocol>& protocols);
// The mileage of the first protocol of the list that has one.
std::optional<qint64> latestProtocolMileage(const std::vector<store::Protocol>& protocols);
// Each vehicle's mileage from its newest protocol (draft or closed) that has one.
QHash<QString, qint64> latestMileageByVehicle(const std::vector<store::Protocol>& protocols);

// `query` is trimmed and lower case already; empty matches everything.
bool matchesVehicleSearch(const store::Vehicle& vehicle, const QString& query);
// The make and the model joined by a blank, trimmed.
QString vehicleName(const store::Vehicle& vehicle);

}  // namespace welmora::fleet
