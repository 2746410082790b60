#pragma once

#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <functional>
#include <vector>

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

class ProtocolWizardState;
class VehicleStatusBoard;

// The lists that the party step shows, made once per wizard and kept while
// the user moves between steps.
struct WizardStreams {
    store::Watch<std::vector<store::Client>>* clients = nullptr;
    store::Watch<std::vector<store::Vehicle>>* vehicles = nullptr;
    // Each vehicle's fleet status today, from the wizard's fleet stream.
    VehicleStatusBoard* statuses = nullptr;
    // Makes the lists that failed again, and the step that shows them.
    std::function<void()> reload;
};

// What the wizard hands to the widget of each step. A step reads the
// wizard's values from `state`, reports choices through its operations
// (chooseClient, chooseVehicle, setExpectedReturn, the text setters,
// setStepBusy, onClosed) and listens to its signals where it shows values
// that change while it is on screen. A step saves no draft fields itself.
// Each step is a views::EntryFocus: the wizard asks it for the focus as it
// comes.
struct WizardStepContext {
    services::AppServices& services;
    ProtocolWizardState& state;
    const WizardStreams& streams;
    // Gives the focus to "Dalej"; false when it is not shown or not enabled.
    std::function<bool()> focusNext;
};

}  // namespace welmora::protocols
