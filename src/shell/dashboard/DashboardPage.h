#pragma once

#include "fleet/core/FleetModel.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/DashboardFigures.h"
#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QTimer;

namespace welmora::views {
class PageHeader;
}

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services

namespace welmora::store {
class WatchShare;
}

namespace welmora::shell {

class ContentSlot;
class RecentProtocolsTable;

// "Pulpit", the first page: the day's overview of the replacement cars under
// a header with "Przyjmij zwrot" and "Wydaj pojazd". Its panels share the
// page's watch queries and its cache of the parties of each protocol shown.
class DashboardPage : public QWidget {
    Q_OBJECT

public:
    explicit DashboardPage(services::AppServices& services, QWidget* parent = nullptr);

    // The client and the vehicle of each protocol shown, asked of the
    // repository once per protocol id (also when that failed), and again
    // after clients or vehicles changed.
    services::ProtocolParties& parties() const { return *parties_; }

    store::WatchShare* watches() const { return share_; }
    fleet::FleetStream* fleetStream() const { return fleet_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Fires at the next minute boundary; the panels that depend on the time
    // alone are refreshed when what they show has changed (a new day, a
    // return that became overdue, a reservation that has begun).
    QTimer* minuteTimer() const { return minuteTimer_; }

protected:
    // Tab follows the reading order of the page, whatever order its panels'
    // content arrived in, and the scrolling column brings the control reached
    // into sight.
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* buildHeader();
    QString headerSubtitle() const;
    QString timeState() const;
    void onMinute();
    void scheduleMinute();
    void showRecentProtocols();
    void forgetPartiesOnChange(store::Watch<std::vector<store::Client>>* clients,
                               store::Watch<std::vector<store::Vehicle>>* vehicles);
    void updateChartSection();

    services::AppServices& services_;
    store::WatchShare* share_;
    fleet::FleetStream* fleet_ = nullptr;
    services::ProtocolParties* parties_;
    QScrollArea* scroll_ = nullptr;
    ContentSlot* recentSlot_ = nullptr;
    RecentProtocolsTable* recentTable_ = nullptr;
    // The fields the recent protocols table shows; the same ones build nothing.
    QString recentKey_;
    QWidget* chartCard_ = nullptr;
    views::PageHeader* header_ = nullptr;
    QTimer* minuteTimer_ = nullptr;
    QString timeState_;
    bool clientsSeen_ = false;
    bool vehiclesSeen_ = false;
};

}  // namespace welmora::shell
