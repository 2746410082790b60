#pragma once

#include "protocols/ui/WizardStepContext.h"
#include "views/navigation/EntryFocus.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

namespace welmora::protocols {

class SearchablePicker;

// Step 0: the client and the replacement vehicle of a handover, chosen from
// searchable lists or created on the spot. A vehicle that the fleet does not
// show as available today is reported only once the user confirms it. Once
// the draft exists the choices are shown without a way to change them.
//
// The focus starts at the first party still to choose, and moves on as each
// is chosen: the client's search, then the vehicle's, then "Dalej".
class ClientVehicleStep : public QWidget, public views::EntryFocus {
    Q_OBJECT

public:
    explicit ClientVehicleStep(const WizardStepContext& context, QWidget* parent = nullptr);

    void focusEntry() override;

private:
    void showClients();
    void showVehicles();
    // Shows the error panel in place of `picker` while `watch` has failed.
    void showFailure(const store::WatchBase* watch, SearchablePicker* picker, QWidget*& panel,
                     const QString& message, const QString& name);
    void chooseVehicle(const QString& id);
    // Runs `change` (a choice reported to the state); the focus then moves on
    // to the next party to choose when it was in this step or free.
    void report(const std::function<void()>& change);
    QCoro::Task<void> confirmVehicle(store::Vehicle vehicle, store::VehicleFleetStatus status);
    QCoro::Task<void> createClient();
    QCoro::Task<void> createVehicle();

    WizardStepContext context_;
    SearchablePicker* clients_;
    SearchablePicker* vehicles_;
    // Stand in for a picker whose list could not be read.
    QWidget* clientsError_ = nullptr;
    QWidget* vehiclesError_ = nullptr;
};

// "Ten pojazd nie jest dziś dostępny": a dialog route of result bool, true
// for "Wydaj mimo to".
class UnavailableVehicleDialog : public QWidget {
    Q_OBJECT

public:
    UnavailableVehicleDialog(const QString& registration, store::VehicleFleetStatus status,
                             QWidget* parent = nullptr);
};

}  // namespace welmora::protocols
