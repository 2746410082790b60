#pragma once

#include <QWidget>

class QLabel;
class QHBoxLayout;
class QToolButton;

namespace welmora::views {
class ElidedLabel;
class StatusPill;
}  // namespace welmora::views

namespace welmora::protocols {

class ProtocolWizardState;
class WizardStepper;

// The top of the wizard: "KROK n Z 4", the title, the parties line, the
// "Zapisano" pill, the close control and the stepper.
class WizardHeader : public QWidget {
    Q_OBJECT

public:
    explicit WizardHeader(QWidget* parent = nullptr);

    void showState(const ProtocolWizardState& state);
    // The mileage and fuel chips follow the texts as they are typed.
    void showTexts(const ProtocolWizardState& state);

    QToolButton* closeButton() const { return close_; }
    views::ElidedLabel* partiesLabel() const { return parties_; }
    QLabel* titleLabel() const { return title_; }

signals:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* counter_;
    QLabel* title_;
    QHBoxLayout* partiesRow_;
    QWidget* plate_ = nullptr;
    QString plateNumber_;
    views::ElidedLabel* parties_;
    QWidget* chips_;
    QHBoxLayout* chipsRow_;
    views::StatusPill* saved_;
    QToolButton* close_;
    WizardStepper* stepper_;
};

}  // namespace welmora::protocols
