#pragma once

#include "protocols/ui/WizardStepContext.h"

#include <QWidget>

namespace welmora::protocols {

// Step 2: the photographs of the car.
class PhotoStep : public QWidget {
    Q_OBJECT

public:
    explicit PhotoStep(const WizardStepContext& context, QWidget* parent = nullptr);
};

}  // namespace welmora::protocols
