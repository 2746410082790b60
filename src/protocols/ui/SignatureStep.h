#pragma once

#include "protocols/ui/WizardStepContext.h"

#include <QWidget>

namespace welmora::protocols {

// Step 3: the summary, the client's signature and the closing.
class SignatureStep : public QWidget {
    Q_OBJECT

public:
    explicit SignatureStep(const WizardStepContext& context, QWidget* parent = nullptr);
};

}  // namespace welmora::protocols
