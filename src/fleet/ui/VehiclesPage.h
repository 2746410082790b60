#pragma once

#include "fleet/core/FleetModel.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace welmora::services {
class AppServices;
}

namespace welmora::fleet {

class VehicleGrid;

// The page "Pojazdy": due dates that need attention, a search, status chips
// with counts and a grid of vehicle cards. It only reads; "Nowy pojazd"
// opens the vehicle form, and a card or an alert the vehicle's details.
class VehiclesPage : public QWidget {
    Q_OBJECT

public:
    explicit VehiclesPage(services::AppServices& services, QWidget* parent = nullptr);

    std::optional<VehicleFleetStatus> statusFilter() const { return statusFilter_; }
    void setStatusFilter(std::optional<VehicleFleetStatus> status);
    QString searchText() const { return search_; }

    void onNewVehicle();

private:
    void rebuild();
    void showContent(const FleetSnapshot& snapshot);
    QWidget* alertStrip(const std::vector<store::Vehicle>& vehicles);
    QWidget* chipBar(const QHash<QString, VehicleFleetStatus>& statuses, int total);

    services::AppServices& services_;
    FleetStream* fleet_ = nullptr;
    store::Watch<std::vector<store::Protocol>>* protocols_ = nullptr;
    QString search_;
    std::optional<VehicleFleetStatus> statusFilter_;

    QWidget* content_ = nullptr;
    QVBoxLayout* stateBox_ = nullptr;
    QVBoxLayout* alerts_ = nullptr;
    QWidget* searchField_ = nullptr;
    QVBoxLayout* chips_ = nullptr;
    QVBoxLayout* results_ = nullptr;
};

}  // namespace welmora::fleet
