#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace welmora::views {
class ButtonBusyIcon;
}

namespace welmora::protocols {

class ProtocolWizardState;

// The band along the bottom of the wizard: "Anuluj"/"Wstecz" on the left,
// "Dalej" on the right (steps 0 to 2), and on step 0 the hint of what is
// still missing. It only shows the state; clicks go to `back` and `next`.
class WizardBottomBar : public QWidget {
    Q_OBJECT

public:
    explicit WizardBottomBar(QWidget* parent = nullptr);

    void showState(const ProtocolWizardState& state);

    QPushButton* backButton() const { return back_; }
    QPushButton* nextButton() const { return next_; }

signals:
    void backClicked();
    void nextClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* back_;
    QLabel* hint_;
    QPushButton* next_;
    views::ButtonBusyIcon* nextBusy_;
};

}  // namespace welmora::protocols
