#pragma once

#include <QEasingCurve>

namespace welmora::views::motion {

// The ease-out curve of the theme's transitions: cubic (0, 0, 0.58, 1).
inline QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace welmora::views::motion
