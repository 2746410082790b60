#include "fleet/ui/FleetScreens.h"

#include "fleet/ui/ClientFormDialog.h"
#include "fleet/ui/VehicleFormDialog.h"
#include "views/navigation/Navigator.h"

namespace welmora::fleet {

QCoro::Task<std::optional<store::Vehicle>> FleetScreens::showNewVehicleDialog(QWidget* from)
{
    views::Navigator* navigator = from ? views::Navigator::of(from) : nullptr;
    if (!navigator) {
        co_return std::nullopt;
    }
    auto* dialog = new VehicleFormDialog(services_);
    std::optional<store::Vehicle> created = co_await navigator->showDialog<store::Vehicle>(dialog);
    co_return created;
}

QCoro::Task<std::optional<store::Client>> FleetScreens::showNewClientDialog(QWidget* from)
{
    views::Navigator* navigator = from ? views::Navigator::of(from) : nullptr;
    if (!navigator) {
        co_return std::nullopt;
    }
    auto* dialog = new ClientFormDialog(services_);
    std::optional<store::Client> created = co_await navigator->showDialog<store::Client>(dialog);
    co_return created;
}

QCoro::Task<void> FleetScreens::openVehicleDetails(QWidget* from, QString vehicleId)
{
    // The vehicle details screen comes with the vehicles pages.
    (void)from;
    (void)vehicleId;
    co_return;
}

}  // namespace welmora::fleet
