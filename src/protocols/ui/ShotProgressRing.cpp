/*
 * Draws a small ring that fills from one share to another, with the count of covered shots or a
 * check mark inside. The constructor starts an animation that moves value_ and asks for a repaint
 * at each step, and paintEvent() draws the arc from it. The count is final from the start; only
 * the arc moves.
 */
#include "protocols/ui/ShotProgressRing.h"

#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace welmora::protocols {

namespace theme = views::theme;
namespace colors = views::theme::colors;
namespace icons = views::icons;

ShotProgressRing::ShotProgressRing(double from, double to, int covered, int total, QWidget* parent)
    : QWidget(parent), value_(from), covered_(covered), total_(total)
{
    setObjectName(QStringLiteral("shotProgressRing"));
    setFixedSize(44, 44);
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(420);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    animation->setEasingCurve(curve);
    animation->setStartValue(from);
    animation->setEndValue(to);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toDouble();
        update();
    });
    // The animation frees itself when it ends, and as a child of the ring it goes with the ring if
    // that is destroyed sooner.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ShotProgressRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool complete = covered_ == total_;
    const QColor tone = complete ? colors::success : colors::accent;
    // The pen is centred on the outline, so half of its 3.5 width falls outside; the inset of 3
    // keeps it from being clipped.
    const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setPen(QPen(colors::border, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(ring);
    p.setPen(QPen(tone, 3.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, starting at three o'clock, and a negative span
    // runs clockwise. The arc starts at the top, and 0.25 gives a span of -1440, a quarter turn to
    // the right. The clamp keeps it between nothing and one full turn.
    p.drawArc(ring, 90 * 16, -static_cast<int>(360 * 16 * std::clamp(value_, 0.0, 1.0)));
    if (complete) {
        icons::paint(p, QRectF(12, 12, 20, 20), icons::Glyph::check, tone, true);
    } else {
        p.setPen(colors::text);
        p.setFont(theme::fontPx(12, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1/%2").arg(covered_).arg(total_));
    }
}

}  // namespace welmora::protocols
