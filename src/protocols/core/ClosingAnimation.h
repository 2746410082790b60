#pragma once

#include <QPointF>
#include <QRectF>

#include <array>

namespace welmora::protocols {

// The frames of the short animation after a closing, as places and opacities
// in an area of the given size; t runs from 0 to 1 over the animation.

// A handover: dust puffs and a car driving off to the right, then a check
// mark in the middle.
struct HandoverFrame {
    struct Puff {
        QRectF circle;
        qreal opacity;
    };
    std::array<Puff, 3> puffs;
    QRectF car;  // a 46 px glyph box
    qreal carOpacity;
    QRectF check;  // the 46 px glyph box before scaling
    qreal checkOpacity;
    qreal checkScale;  // about the box's centre
};
HandoverFrame handoverFrame(qreal t, QSizeF area);

// A return: an item falls into place on a base, which squashes and relaxes.
struct ReturnFrame {
    QRectF item;      // a 30 px glyph box
    qreal itemAngle;  // radians, about the box's centre
    bool itemVisible;
    QRectF base;       // a 52 px glyph box before scaling
    bool landed;       // the base takes its second look
    qreal baseScaleX;  // about the base's bottom centre
    qreal baseScaleY;
};
ReturnFrame returnFrame(qreal t, QSizeF area);

// A cubic timing curve from (0, 0) to (1, 1) with the control points
// (x1, y1) and (x2, y2), at progress x.
qreal cubicTiming(qreal x1, qreal y1, qreal x2, qreal y2, qreal x);

}  // namespace welmora::protocols
