/*
 * Drives a progress value from 0 to 1 and requests a repaint at each change, for charts that scale
 * their drawing by it.
 */
#include "shell/dashboard/GrowingChart.h"

#include "shell/dashboard/ChartAccessible.h"

#include <QEasingCurve>
#include <QVariantAnimation>

namespace welmora::shell {

namespace {

QEasingCurve easeOutCubic()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve starts at (0, 0) implicitly; the last point must be (1, 1) for the easing to end
    // at full progress.
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    return curve;
}

}  // namespace

GrowingChart::GrowingChart(int durationMs, QWidget* parent)
    : QWidget(parent), growth_(new QVariantAnimation(this))
{
    installChartAccessibility();
    growth_->setDuration(durationMs);
    growth_->setStartValue(0.0);
    growth_->setEndValue(1.0);
    growth_->setEasingCurve(easeOutCubic());
    connect(growth_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setProgress(v.toReal()); });
}

void GrowingChart::finishGrowth()
{
    grown_ = true;
    // Stopping leaves the value where it was, so the end is set explicitly.
    growth_->stop();
    setProgress(1.0);
}

void GrowingChart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!grown_) {
        // Set at the start, so hiding and showing again does not replay the growth.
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

}  // namespace welmora::shell
