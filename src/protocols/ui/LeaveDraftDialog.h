#pragma once

#include "protocols/core/ProtocolWizardState.h"

#include <QWidget>

namespace welmora::protocols {

// "Przerwać wypełnianie protokołu?": shown as a dialog route of result
// LeaveChoice; dismissing it gives none.
class LeaveDraftDialog : public QWidget {
    Q_OBJECT

public:
    explicit LeaveDraftDialog(const QString& documentNumber, QWidget* parent = nullptr);
};

}  // namespace welmora::protocols
