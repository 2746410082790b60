#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

namespace welmora::services {
class AppServices;
}

namespace welmora::shell {

// Four tiles: a handover, a return, a new vehicle, a reservation.
class QuickActionsPanel : public QWidget {
    Q_OBJECT

public:
    explicit QuickActionsPanel(services::AppServices& services, QWidget* parent = nullptr);

private:
    QCoro::Task<void> addVehicle(services::AppServices& services);
};

}  // namespace welmora::shell
