/*
 * Lets callers open fleet dialogs and the vehicle details through the FleetEntrances interface,
 * without knowing the classes of those screens.
 */
#pragma once

#include "services/FleetEntrances.h"

namespace welmora::services {
class AppServices;
}

namespace welmora::fleet {

// The fleet screens that other subsystems open.
class FleetScreens final : public services::FleetEntrances {
public:
    explicit FleetScreens(services::AppServices& services) : services_(services) {}

    QCoro::Task<std::optional<store::Vehicle>> showNewVehicleDialog(QWidget* from) override;
    QCoro::Task<std::optional<store::Client>> showNewClientDialog(QWidget* from) override;
    QCoro::Task<void> openVehicleDetails(QWidget* from, QString vehicleId) override;

private:
    // Held by reference, so the services have to outlive this object.
    services::AppServices& services_;
};

}  // namespace welmora::fleet
