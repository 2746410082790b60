#pragma once

#include "store/records/Enums.h"

#include <QAbstractButton>

namespace welmora::protocols {

// One marker on a drawing: a 26 px circle with the kind's letter, red for a
// marker of this protocol and grey for one carried from the handover. A
// carried pin, or one without an action, lets taps through to the drawing.
class DamageMarkerPin : public QAbstractButton {
    Q_OBJECT

public:
    DamageMarkerPin(store::DamageKind kind, bool fromIssue, bool tappable,
                    QWidget* parent = nullptr);

    store::DamageKind kind() const { return kind_; }
    bool isFromIssue() const { return fromIssue_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    store::DamageKind kind_;
    bool fromIssue_;
};

// Paints a pin into the square `box`.
void paintDamagePin(QPainter& painter, const QRectF& box, store::DamageKind kind, bool fromIssue);

}  // namespace welmora::protocols
