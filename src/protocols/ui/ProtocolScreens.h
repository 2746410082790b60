#pragma once

#include "services/ProtocolEntrances.h"

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

// The screens of the protocol workflow as other subsystems open them.
class ProtocolScreens final : public services::ProtocolEntrances {
public:
    explicit ProtocolScreens(services::AppServices& services) : services_(services) {}

    QCoro::Task<void> openIssueWizard(QWidget* from,
                                      std::optional<QString> presetVehicleId = {}) override;
    QCoro::Task<void> openReturnWizard(QWidget* from, QString issueProtocolId) override;
    QCoro::Task<void> chooseIssueForReturn(QWidget* from) override;
    QCoro::Task<void> openProtocolDetails(QWidget* from, QString protocolId) override;
    QCoro::Task<void> openPdf(QWidget* from, QString path) override;
    QCoro::Task<void> printVehicleQrLabel(QWidget* from, store::Vehicle vehicle) override;
    services::ProtocolList* createProtocolList(services::ProtocolParties& parties,
                                               QWidget* parent) override;

private:
    services::AppServices& services_;
};

// A button action that starts a new handover from `from`, without a vehicle
// (the "Wydaj pojazd" buttons of the dashboard and the protocols page).
void openIssueWizardAction(services::AppServices& services, QWidget* from);

}  // namespace welmora::protocols
