#pragma once

#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace welmora::services {

// The screens of the fleet and clients subsystem that other subsystems open.
// Implemented in fleet/ui, set once by the composition root.
class FleetEntrances {
public:
    virtual ~FleetEntrances() = default;

    // The form of a new vehicle as a modal dialog: the created vehicle, or
    // none when it was closed without saving.
    virtual QCoro::Task<std::optional<store::Vehicle>> showNewVehicleDialog(QWidget* from) = 0;
    // The form of a new client, in the same way.
    virtual QCoro::Task<std::optional<store::Client>> showNewClientDialog(QWidget* from) = 0;
    // A vehicle's details as a new full page; completes when closed.
    virtual QCoro::Task<void> openVehicleDetails(QWidget* from, QString vehicleId) = 0;
};

}  // namespace welmora::services
