#pragma once

#include "protocols/ui/WizardStepContext.h"
#include "views/navigation/EntryFocus.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace welmora::views {
class ButtonBusyIcon;
}

namespace welmora::protocols {

class ReturnDifferences;
class SignaturePad;

// Step 3: what the document will state, for a return the differences from
// the handover with the confirmation, the client's signature and the closing.
class SignatureStep : public QWidget, public views::EntryFocus {
    Q_OBJECT

public:
    explicit SignatureStep(const WizardStepContext& context, QWidget* parent = nullptr);

    // The return's confirmation, else the closing button while it can be pressed.
    void focusEntry() override;

    SignaturePad* pad() const { return pad_; }
    bool isBusy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }

    // "Zamknij protokół i wygeneruj PDF".
    QCoro::Task<void> closeProtocol();

private:
    QWidget* summaryCard();
    QWidget* signatureCard();
    QWidget* confirmationCard();
    QWidget* bottomBar();
    // A return whose handover is known asks for the confirmation.
    bool asksForConfirmation() const;
    void showMarkers(const std::vector<store::DamageMarker>& markers);
    void setBusy(bool busy);
    // With `photosBroken`, the error offers the way back to the photo step.
    void setError(std::optional<QString> error, bool photosBroken = false);
    void refresh();

    services::AppServices& services_;
    ProtocolWizardState& state_;
    store::Protocol draft_;
    SignaturePad* pad_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* close_ = nullptr;
    views::ButtonBusyIcon* closeBusy_ = nullptr;
    QLabel* damage_ = nullptr;
    QWidget* errorArea_ = nullptr;
    QLabel* errorBox_ = nullptr;
    QPushButton* backToPhotos_ = nullptr;
    ReturnDifferences* differences_ = nullptr;
    QCheckBox* confirm_ = nullptr;
    QWidget* confirmCard_ = nullptr;
    bool hasStrokes_ = false;
    bool confirmed_ = false;
    bool busy_ = false;
    std::optional<QString> error_;
    // What the shown error asks for, so that doing it clears the error.
    enum class Missing { nothing, signature, confirmation };
    Missing missing_ = Missing::nothing;
};

}  // namespace welmora::protocols
