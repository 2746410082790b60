#pragma once

#include "protocols/ui/WizardStepContext.h"

#include <QWidget>

namespace welmora::protocols {

// Step 0: the client and the replacement vehicle of a handover.
class ClientVehicleStep : public QWidget {
    Q_OBJECT

public:
    explicit ClientVehicleStep(const WizardStepContext& context, QWidget* parent = nullptr);
};

}  // namespace welmora::protocols
