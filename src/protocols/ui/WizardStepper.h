#pragma once

#include "store/records/Enums.h"

#include <QColor>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace welmora::protocols {

// A step against the current one: done before it, current, upcoming after.
enum class StepState { done, current, upcoming };
StepState stepStateOf(int step, int current);
// Green for done, the accent for current, muted for upcoming.
QColor stepStateColour(StepState state);

// The circle of a step, `diameter` across, centred in `centre`: done filled
// green with a check, current filled blue with its number and a soft glow,
// upcoming an empty grey ring with the number. `amount` (0 to 1) blends
// from `from` to `to`, for transitions.
void paintStepCircle(QPainter& painter, QPointF centre, StepState from, StepState to, qreal amount,
                     int number);
qreal stepCircleDiameter(StepState state);

// The steps as a row of equal items: a circle, a connector to the next
// item, the label and, for the current step, its hint. A change of the
// current step fades over 140 ms.
class WizardStepper : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTransitionMs = 140;

    explicit WizardStepper(QWidget* parent = nullptr);

    void showStep(store::ProtocolKind kind, int current);
    int current() const { return current_; }
    QVariantAnimation* transition() const { return transition_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    store::ProtocolKind kind_ = store::ProtocolKind::issue;
    int current_ = 0;
    int previous_ = 0;
    qreal amount_ = 1;
    QVariantAnimation* transition_;
};

}  // namespace welmora::protocols
