/*
 * Turns a step number into the widget for that step. The widget is made without a parent, so it
 * belongs to the caller.
 */
#include "protocols/ui/WizardStepBody.h"

#include "protocols/ui/ClientVehicleStep.h"
#include "protocols/ui/ConditionStep.h"
#include "protocols/ui/PhotoStep.h"
#include "protocols/ui/SignatureStep.h"

namespace welmora::protocols {

QWidget* makeWizardStep(int step, const WizardStepContext& context)
{
    switch (step) {
    case 0:
        return new ClientVehicleStep(context);
    case 1:
        return new ConditionStep(context);
    case 2:
        return new PhotoStep(context);
    // Step 3 arrives here, as would a number out of range.
    default:
        return new SignatureStep(context);
    }
}

}  // namespace welmora::protocols
