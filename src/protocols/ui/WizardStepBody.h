#pragma once

#include "protocols/ui/WizardStepContext.h"

class QWidget;

namespace welmora::protocols {

// The widget of `step` (0 to 3), made anew each time the step is shown:
// ClientVehicleStep, ConditionStep, PhotoStep or SignatureStep.
QWidget* makeWizardStep(int step, const WizardStepContext& context);

}  // namespace welmora::protocols
