#pragma once

#include "fleet/core/FleetModel.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QAbstractButton;
class QTimer;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
}

namespace welmora::views {
class CardGridView;
class EmptyState;
class SearchField;
}  // namespace welmora::views

namespace welmora::fleet {

class VehicleListModel;

// The page "Pojazdy": due dates that need attention, a search, status chips
// with counts and a grid of vehicle cards. It only reads; "Nowy pojazd"
// opens the vehicle form, and a card or an alert the vehicle's details.
class VehiclesPage : public QWidget {
    Q_OBJECT

public:
    explicit VehiclesPage(services::AppServices& services, QWidget* parent = nullptr);

    std::optional<VehicleFleetStatus> statusFilter() const { return statusFilter_; }
    void setStatusFilter(std::optional<VehicleFleetStatus> status);
    // The search text as typed; the list follows it after a short pause
    // (`searchTimer`), not at every keystroke.
    QString searchText() const { return search_; }
    QTimer* searchTimer() const { return searchTimer_; }

    // The cards shown now, one row per vehicle kept by the search and the filter.
    VehicleListModel* cards() const { return cards_; }
    views::CardGridView* grid() const { return grid_; }

    void onNewVehicle();

protected:
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Body { none, pending, empty, content };

    void refresh();
    // A change of the data: shown at once while the page is in sight; a
    // hidden page (another page of the stack is shown) only notes it and
    // shows it when it comes into sight.
    void onDataChanged();
    // Each vehicle's latest mileage from the newest list of protocols, worked
    // out on a pool thread; the cards follow when it is done.
    QCoro::Task<void> updateMileage();
    // The cards shown with the mileages as they are now.
    void showMileage();
    void showContent(const FleetSnapshot& snapshot);
    void showAlerts(const std::vector<store::Vehicle>& vehicles, const store::DateTime& now);
    void showCounts(const QHash<QString, VehicleFleetStatus>& statuses, int total);
    QWidget* chipBar();
    void openVehicle(const QString& id);

    services::AppServices& services_;
    FleetStream* fleet_ = nullptr;
    store::Watch<std::vector<store::Protocol>>* protocols_ = nullptr;
    QString search_;
    std::optional<VehicleFleetStatus> statusFilter_;
    QHash<QString, qint64> mileage_;
    // Counts the lists sent to updateMileage: only the latest one's answer is taken.
    quint64 mileageRun_ = 0;
    Body body_ = Body::none;
    // Data changed while the page was hidden.
    bool stale_ = false;
    // What the alert strip shows, to rebuild it only when that changes.
    QStringList alertLines_;

    QWidget* content_ = nullptr;
    QVBoxLayout* stateBox_ = nullptr;
    QVBoxLayout* alerts_ = nullptr;
    views::SearchField* searchField_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    // "Wszystkie", then one per status in the order of the statuses.
    std::array<QAbstractButton*, 6> chips_{};
    VehicleListModel* cards_ = nullptr;
    views::CardGridView* grid_ = nullptr;
    views::EmptyState* noResults_ = nullptr;
};

}  // namespace welmora::fleet
