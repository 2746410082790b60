/*
 * Replaces the whole status map on each setStatuses call instead of merging, and even an empty map
 * makes the board known.
 */
#include "protocols/core/VehicleStatusBoard.h"

namespace welmora::protocols {

std::optional<store::VehicleFleetStatus> VehicleStatusBoard::statusOf(
    const QString& vehicleId) const
{
    if (!known_) {
        return std::nullopt;
    }
    return statuses_.value(vehicleId, store::VehicleFleetStatus::available);
}

void VehicleStatusBoard::setStatuses(QHash<QString, store::VehicleFleetStatus> statuses)
{
    known_ = true;
    statuses_ = std::move(statuses);
    // Both fields are set first, so a directly connected slot already reads the new snapshot.
    emit changed();
}

}  // namespace welmora::protocols
