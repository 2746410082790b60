#pragma once

#include "protocols/ui/WizardStepContext.h"

#include <QWidget>

namespace welmora::protocols {

// Step 1: mileage, fuel, equipment and damage notes of the car.
class ConditionStep : public QWidget {
    Q_OBJECT

public:
    explicit ConditionStep(const WizardStepContext& context, QWidget* parent = nullptr);
};

}  // namespace welmora::protocols
