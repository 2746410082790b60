/*
 * Computes single frames of the two closing animations as pure functions of progress and area
 * size, so a frame can be drawn in any order and nothing is kept between calls. Both shape
 * progress with cubicTiming and derive positions, opacities and scales from the eased value.
 */
#include "protocols/core/ClosingAnimation.h"

#include <QEasingCurve>

#include <algorithm>

namespace welmora::protocols {

namespace {

qreal clamp01(qreal x)
{
    return std::clamp<qreal>(x, 0.0, 1.0);
}

constexpr qreal kCar = 46;
constexpr qreal kCheck = 46;
constexpr qreal kItem = 30;
constexpr qreal kBase = 52;

}  // namespace

qreal cubicTiming(qreal x1, qreal y1, qreal x2, qreal y2, qreal x)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve.valueForProgress(clamp01(x));
}

HandoverFrame handoverFrame(qreal t, QSizeF area)
{
    // The car stands still for the first quarter; t = 0.25 gives 0 and t = 1 gives 1.
    const qreal u = clamp01((t - 0.25) / 0.75);
    const qreal d = cubicTiming(0.55, 0.055, 0.675, 0.19, u);
    HandoverFrame frame{};
    for (int j = 0; j < 3; ++j) {
        const qreal size = 16 + 5 * j;
        const qreal left = 4 + 240 * d - 15 * j;
        const qreal bottom = area.height() - (26 - 2 * j);
        frame.puffs[static_cast<size_t>(j)] = {
            QRectF(left, bottom - size, size, size),
            std::min(std::max((1 - d) * d * 3.2, 0.0), 0.35) * (1 - 0.28 * j)};
    }
    frame.car = QRectF(30 + 300 * d, (area.height() - kCar) / 2, kCar, kCar);
    frame.carOpacity = clamp01(1 - 1.15 * d);
    // The check starts to show at d = 0.78, before the car is fully faded at about 0.87, so the
    // two overlap briefly.
    const qreal k = clamp01((d - 0.78) / 0.22);
    frame.check = QRectF((area.width() - kCheck) / 2, (area.height() - kCheck) / 2, kCheck, kCheck);
    frame.checkOpacity = k;
    frame.checkScale = 0.85 + 0.15 * k;
    return frame;
}

ReturnFrame returnFrame(qreal t, QSizeF area)
{
    const qreal a = clamp01(t / 0.55);
    const qreal d = cubicTiming(0.55, 0.085, 0.68, 0.53, a);
    const bool landed = t >= 0.55;
    // Jumps to 1 on landing and eases back to 0, so the base goes from 1.06 wide and 0.9 high to
    // its normal shape.
    const qreal e = landed ? 1 - cubicTiming(0.0, 0.0, 0.58, 1.0, clamp01((t - 0.55) / 0.45)) : 0;
    ReturnFrame frame{};
    frame.item = QRectF((area.width() - kItem) / 2, 34 * d - 14, kItem, kItem);
    frame.itemAngle = 0.5 * d - 0.5;
    frame.itemVisible = !landed;
    frame.base = QRectF((area.width() - kBase) / 2, area.height() - 6 - kBase, kBase, kBase);
    frame.landed = landed;
    frame.baseScaleX = 1 + 0.06 * e;
    frame.baseScaleY = 1 - 0.1 * e;
    return frame;
}

}  // namespace welmora::protocols
