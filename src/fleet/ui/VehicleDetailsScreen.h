#pragma once

#include "fleet/core/FleetModel.h"
#include "fleet/ui/ComplianceDatesDialog.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services
namespace welmora::views {
class LabelValueRow;
class RegistrationPlateBadge;
class StatusPill;
}  // namespace welmora::views

namespace welmora::fleet {

class ComplianceCard;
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
    // The vehicle shown, none while it is loading or failed.
    const store::Vehicle* vehicle() const;
    std::vector<store::Protocol> protocols() const;
    void showVehicle();
    void buildHeader();
    void showHeader();
    QWidget* headerCard();
    void showHeaderCard(const store::Vehicle& vehicle);
    QWidget* statsCard();
    void showStats();
    QWidget* dataCard();
    void showData(const store::Vehicle& vehicle);
    QCoro::Task<void> editDates(store::Vehicle vehicle);
    // Once the card shows the dates just saved, it takes the focus and is
    // scrolled into view.
    void focusSavedDates();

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
    std::optional<ComplianceDates> datesToFocus_;
    // The error or the spinner while the vehicle is not there.
    QVBoxLayout* pending_ = nullptr;
    // What the vehicle shows, hidden while it is not there.
    QList<QWidget*> cards_;
    QLabel* placeholder_ = nullptr;
    views::RegistrationPlateBadge* plate_ = nullptr;
    views::StatusPill* status_ = nullptr;
    QPushButton* return_ = nullptr;
    QPushButton* issue_ = nullptr;
    QVBoxLayout* photoBox_ = nullptr;
    // The photo the box shows (none: no photo); unset before the first.
    std::optional<std::optional<QString>> photoShown_;
    QLabel* name_ = nullptr;
    QPushButton* pick_ = nullptr;
    QPushButton* remove_ = nullptr;
    QLabel* mileage_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* countCaption_ = nullptr;
    QLabel* lastActivity_ = nullptr;
    views::LabelValueRow* makeModel_ = nullptr;
    views::LabelValueRow* vin_ = nullptr;
    views::LabelValueRow* year_ = nullptr;
    views::LabelValueRow* notes_ = nullptr;
    ComplianceCard* compliance_ = nullptr;
};

}  // namespace welmora::fleet
