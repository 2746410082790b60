/*
 * Paints the bar chart and the donut, both growing in on first show. The shared base animates a
 * progress from 0 to 1 and asks for a repaint at each change; each paintEvent() passes that
 * progress to the function that computes its bars or arcs. New figures repaint a chart at its
 * current progress and do not start the growth again.
 */
#include "shell/dashboard/DashboardCharts.h"

#include "shell/dashboard/DashboardWidgets.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace welmora::shell {

namespace c = views::theme::colors;

namespace {

// The curve starts at (0, 0) by itself; the segment gives two control points and an end point,
// which has to be (1, 1) for the animation to end on its end value.
QEasingCurve easeOutCubic()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    return curve;
}

}  // namespace

GrowingChart::GrowingChart(int durationMs, QWidget* parent)
    : QWidget(parent), growth_(new QVariantAnimation(this))
{
    growth_->setDuration(durationMs);
    growth_->setStartValue(0.0);
    growth_->setEndValue(1.0);
    growth_->setEasingCurve(easeOutCubic());
    connect(growth_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setProgress(v.toReal()); });
}

void GrowingChart::finishGrowth()
{
    // Set before anything else so that a later first show does not start the growth from 0 again.
    // stop() leaves the value where it was, hence the explicit step to 1.
    grown_ = true;
    growth_->stop();
    setProgress(1.0);
}

void GrowingChart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the widget is hidden and shown; the flag keeps the growth to
    // the first one.
    if (!grown_) {
        grown_ = true;
        growth_->start();
    }
}

void GrowingChart::setProgress(qreal progress)
{
    if (progress != progress_) {
        progress_ = progress;
        update();
    }
}

ActivityBarChart::ActivityBarChart(QWidget* parent) : GrowingChart(kDurationMs, parent)
{
    setObjectName(QStringLiteral("activityBarChart"));
    setFixedHeight(140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActivityBarChart::setCounts(const DailyCounts& counts)
{
    if (counts != counts_) {
        counts_ = counts;
        update();
    }
}

void ActivityBarChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    p.setPen(QPen(c::border, 1));
    for (int i = 1; i <= 3; ++i) {
        // The half pixel puts a 1 px line on the middle of a pixel row, so antialiasing does not
        // smear it over two. At height 140 the lines lie at 35.5, 70.5 and 105.5.
        const qreal y = std::floor(h * i / 4) + 0.5;
        p.drawLine(QPointF(0, y), QPointF(w, y));
    }
    for (const ChartSlot& slot : chartSlots(counts_, w, h, progress())) {
        if (!slot.bar) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(c::textMuted, 0.5));
            p.drawEllipse(slot.point, kChartDotRadius, kChartDotRadius);
            continue;
        }
        // A bar without height is skipped together with the ring that would mark today.
        if (slot.rect.height() <= 0) {
            continue;
        }
        const QColor colour = slot.today ? c::accentBlue : withAlpha(c::accent, 0.6);
        // The corner may not be taller than the bar nor wider than half of it, or the curves would
        // cross. A bar 8 wide and 2 high gets min(3, 2, 4) = 2.
        const qreal r = std::min<qreal>(3, std::min(slot.rect.height(), slot.rect.width() / 2));
        QPainterPath bar;
        const QRectF b = slot.rect;
        bar.moveTo(b.left(), b.bottom());
        bar.lineTo(b.left(), b.top() + r);
        bar.quadTo(b.left(), b.top(), b.left() + r, b.top());
        bar.lineTo(b.right() - r, b.top());
        bar.quadTo(b.right(), b.top(), b.right(), b.top() + r);
        bar.lineTo(b.right(), b.bottom());
        bar.closeSubpath();
        p.fillPath(bar, colour);
        if (slot.today) {
            p.setPen(QPen(withAlpha(c::accentBlue, 0.35), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(slot.point, 3.5, 3.5);
        }
    }
}

FleetDonut::FleetDonut(QWidget* parent) : GrowingChart(kDurationMs, parent)
{
    setObjectName(QStringLiteral("fleetDonut"));
    setFixedSize(kSide, kSide);
}

void FleetDonut::setFigures(const std::vector<DonutSegment>& segments, int total)
{
    if (segments != segments_ || total != total_) {
        segments_ = segments;
        total_ = total;
        update();
    }
}

void FleetDonut::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    // The pen is 16 wide and centred on the ring, so 8 px are left outside it. At a side of 144
    // the radius is 64 and the stroke reaches from 56 to 72, just up to the edge.
    const qreal r = (side - 16) / 2;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF ring(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c::border, 16));
    p.drawEllipse(ring);
    p.setPen(QPen(c::card, 2.5));
    for (int i = 0; i < 4; ++i) {
        const double angle = i * std::numbers::pi / 2;
        // Angle 0 points up and the angle grows clockwise, so the ticks fall at 12, 3, 6 and 9
        // o'clock. They are 19 long, 1.5 px past the ring on both sides, and the arcs drawn
        // afterwards cover them.
        const QPointF dir(std::sin(angle), -std::cos(angle));
        p.drawLine(centre + dir * (r - 9.5), centre + dir * (r + 9.5));
    }
    for (const DonutArc& arc : donutArcs(segments_, progress())) {
        p.setPen(QPen(arc.colour, 16, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts sixteenths of a degree counter-clockwise from 3 o'clock.
        const double startDeg = 90 - arc.start * 180 / std::numbers::pi;
        // Arcs are measured clockwise from 12 o'clock, so the sweep changes sign. A quarter from
        // the top has start 0 and sweep pi/2, which gives 90 and -90 degrees, or 1440 and -1440
        // sixteenths.
        const double sweepDeg = -arc.sweep * 180 / std::numbers::pi;
        p.drawArc(ring, static_cast<int>(std::lround(startDeg * 16)),
                  static_cast<int>(std::lround(sweepDeg * 16)));
    }
    p.setPen(c::text);
    QFont number = views::theme::fontPx(34, QFont::ExtraBold);
    p.setFont(number);
    // The number sits on the bottom of its box, 10 px below the centre, and the caption starts at
    // 12, so 2 px separate the two boxes.
    const QRectF numberBox(0, centre.y() - 30, width(), 40);
    p.drawText(numberBox, Qt::AlignHCenter | Qt::AlignBottom, QString::number(total_));
    p.setPen(c::textMuted);
    p.setFont(views::theme::fontPx(11.5));
    p.drawText(QRectF(0, centre.y() + 12, width(), 18), Qt::AlignHCenter | Qt::AlignTop,
               fleetDonutCaption(total_));
}

}  // namespace welmora::shell
