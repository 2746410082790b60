#pragma once

#include "fleet/core/FleetModel.h"
#include "fleet/ui/ComplianceDatesDialog.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services

namespace welmora::fleet {

class ProtocolHistory;
class VehiclePhotoStore;

// The card of one vehicle, pushed as a full page: plate, fleet status and
// the one action that fits it (a handover of an available car, the return of
// one that is out), the photo, statistics, data, due dates and the history
// of its protocols. It follows three live streams: the vehicle row, its
// protocols and a fleet model of its own.
class VehicleDetailsScreen : public QWidget {
    Q_OBJECT

public:
    VehicleDetailsScreen(services::AppServices& services, QString vehicleId,
                         QWidget* parent = nullptr);

    const QString& vehicleId() const { return vehicleId_; }

    // Pushes the screen on the navigator of `from`; completes when it is closed.
    static QCoro::Task<void> open(QWidget* from, services::AppServices& services,
                                  QString vehicleId);

private:
    void rebuild();
    void rebuildContent();
    void buildHeader(const std::optional<store::Vehicle>& vehicle);
    void buildBody(const store::Vehicle& vehicle);
    QWidget* headerCard(const store::Vehicle& vehicle);
    QWidget* statsCard();
    QWidget* dataCard(const store::Vehicle& vehicle);
    QWidget* complianceCard(const store::Vehicle& vehicle);
    QCoro::Task<void> editDates(store::Vehicle vehicle);
    // Once the card shows the dates just saved, it takes the focus and is
    // scrolled into view.
    void focusSavedDates();

    QCoro::Task<void> pickPhoto(store::Vehicle vehicle);
    QCoro::Task<void> removePhoto(store::Vehicle vehicle);

    services::AppServices& services_;
    QString vehicleId_;
    std::shared_ptr<const VehiclePhotoStore> photos_;
    store::Watch<std::optional<store::Vehicle>>* vehicle_ = nullptr;
    store::Watch<std::vector<store::Protocol>>* protocols_ = nullptr;
    // The client and vehicle of each listed protocol, read once per protocol.
    services::ProtocolParties* parties_ = nullptr;
    ProtocolHistory* history_ = nullptr;
    FleetStream* fleet_ = nullptr;
    QHBoxLayout* header_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* complianceCard_ = nullptr;
    std::optional<ComplianceDates> datesToFocus_;
};

}  // namespace welmora::fleet
