/*
 * Forwards each entrance to the dialog or screen that does the work, handing on the calling widget
 * and the shared services and awaiting the result.
 */
#include "fleet/ui/FleetScreens.h"

#include "fleet/ui/ClientFormDialog.h"
#include "fleet/ui/VehicleFormDialog.h"
#include "fleet/ui/VehicleDetailsScreen.h"

namespace welmora::fleet {

QCoro::Task<std::optional<store::Vehicle>> FleetScreens::showNewVehicleDialog(QWidget* from)
{
    std::optional<store::Vehicle> vehicle = co_await VehicleFormDialog::show(from, services_);
    co_return vehicle;
}

QCoro::Task<std::optional<store::Client>> FleetScreens::showNewClientDialog(QWidget* from)
{
    std::optional<store::Client> client = co_await ClientFormDialog::show(from, services_);
    co_return client;
}

QCoro::Task<void> FleetScreens::openVehicleDetails(QWidget* from, QString vehicleId)
{
    // The id is the coroutine's own copy, so it can be moved on without touching the caller's
    // string.
    co_await VehicleDetailsScreen::open(from, services_, std::move(vehicleId));
}

}  // namespace welmora::fleet
