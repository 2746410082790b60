/*
 * Paints the row of steps directly, without child widgets. Each item is drawn as a blend of two
 * states, the one it had under previous_ and the one it has under current_, weighted by amount_.
 * showStep() sets these three and starts the animation, whose ticks move amount_ from 0 to 1 and
 * ask for a repaint; paintEvent() only reads them. At rest amount_ is 1 and just the current_ side
 * shows. The state, colour and circle functions hold no widget state, so they can be used apart
 * from the stepper.
 */
#include "protocols/ui/WizardStepper.h"

#include "protocols/core/WizardRules.h"
#include "views/theme/Icons.h"
#include "views/theme/Motion.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

namespace welmora::protocols {

namespace c = views::theme::colors;

namespace {

constexpr int kRowHeight = 28;
// The labels start 6 below the circles' row, at 34.
constexpr int kLabelTop = kRowHeight + 6;

// Blends each channel in a straight line, alpha included: t = 0 gives a, t = 1 gives b, and alpha
// 0 to 0.25 at t = 0.5 gives 0.125. t has to stay within 0 to 1, or a channel could leave the
// range that fromRgbF() accepts.
QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QColor labelColour(StepState s)
{
    switch (s) {
    case StepState::done:
        return c::success;
    case StepState::current:
        return c::text;
    case StepState::upcoming:
        break;
    }
    return c::textMuted;
}

// Keeps the colour and drops only its alpha, so a blend towards it fades out without drifting
// through another hue.
QColor transparent(const QColor& colour)
{
    QColor t = colour;
    t.setAlphaF(0);
    return t;
}

}  // namespace

StepState stepStateOf(int step, int current)
{
    // With step 2 current, steps 0 and 1 are done and step 3 is upcoming.
    return step < current ? StepState::done
                          : (step == current ? StepState::current : StepState::upcoming);
}

QColor stepStateColour(StepState state)
{
    switch (state) {
    case StepState::done:
        return c::success;
    case StepState::current:
        return c::accent;
    case StepState::upcoming:
        break;
    }
    return c::textMuted;
}

qreal stepCircleDiameter(StepState state)
{
    return state == StepState::current ? 24 : 20;
}

void paintStepCircle(QPainter& p, QPointF centre, StepState from, StepState to, qreal amount,
                     int number)
{
    // Halfway from upcoming to current the diameter is 20 + (24 - 20) * 0.5 = 22.
    const qreal d =
        stepCircleDiameter(from) + (stepCircleDiameter(to) - stepCircleDiameter(from)) * amount;
    const QRectF circle(centre.x() - d / 2, centre.y() - d / 2, d, d);
    auto fillOf = [](StepState s) {
        // The current circle carries a white number: the fill for white, not the text blue.
        if (s == StepState::current) {
            return c::accentFill;
        }
        return s == StepState::upcoming ? transparent(c::outlineBorder) : stepStateColour(s);
    };
    auto ringOf = [](StepState s) {
        return s == StepState::upcoming ? c::outlineBorder : transparent(c::outlineBorder);
    };
    auto glowOf = [](StepState s) {
        QColor glow = c::accent;
        glow.setAlphaF(s == StepState::current ? 0.25 : 0);
        return glow;
    };
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(mix(glowOf(from), glowOf(to), amount));
    // The glow reaches 4 beyond the circle on each side and is painted first, so the fill covers
    // its middle.
    p.drawEllipse(circle.adjusted(-4, -4, 4, 4));
    p.setBrush(mix(fillOf(from), fillOf(to), amount));
    p.drawEllipse(circle);
    const QColor ring = mix(ringOf(from), ringOf(to), amount);
    if (ring.alphaF() > 0) {
        p.setPen(QPen(ring, 1.5));
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen's width of 1.5, so that the ring's outer edge meets the circle's
        // edge.
        p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    // A check and a number cannot be blended, so the content switches halfway; at exactly 0.5 it
    // is already the new one.
    const StepState shown = amount < 0.5 ? from : to;
    if (shown == StepState::done) {
        // Dark on the light green: white would stand at less than 2:1.
        views::icons::paint(p, circle.adjusted(3, 3, -3, -3), views::icons::Glyph::check,
                            c::background);
    } else {
        p.setPen(shown == StepState::current ? c::onAccent : c::textMuted);
        p.setFont(views::theme::fontPx(11.5, QFont::Bold));
        p.drawText(circle, Qt::AlignCenter, QString::number(number));
    }
    p.restore();
}

WizardStepper::WizardStepper(QWidget* parent)
    : QWidget(parent), transition_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("wizardStepper"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    transition_->setStartValue(0.0);
    transition_->setEndValue(1.0);
    transition_->setDuration(kTransitionMs);
    transition_->setEasingCurve(views::motion::easeOut());
    connect(transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        amount_ = v.toReal();
        update();
    });
}

void WizardStepper::showStep(store::ProtocolKind kind, int current)
{
    // A repeated call with the same values must not restart a fade that is running.
    if (kind == kind_ && current == current_) {
        return;
    }
    // Another kind brings other labels, so there is nothing to fade between; a hidden stepper
    // jumps to the new step as well.
    const bool animate = kind == kind_ && isVisible();
    kind_ = kind;
    // Going from step 1 to 2 on screen sets previous_ to 1 and amount_ to 0: item 1 fades from
    // current to done, item 2 from upcoming to current. Without animation both sides are the new
    // step.
    previous_ = animate ? current_ : current;
    current_ = current;
    amount_ = animate ? 0 : 1;
    if (animate) {
        // start() does nothing on an animation that is already running, so a change in the middle
        // of a fade needs the stop first.
        transition_->stop();
        transition_->start();
    }
    update();
}

QSize WizardStepper::sizeHint() const
{
    // The height is 34 for the circles and the gap, 18 for the label and 16 for the hint, 68 in
    // all; the vertical policy is Fixed, so layouts keep to it.
    return {640, kLabelTop + 18 + 16};
}

QSize WizardStepper::minimumSizeHint() const
{
    return {200, sizeHint().height()};
}

void WizardStepper::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal itemWidth = qreal(width()) / kWizardStepCount;
    const QFont labelFont = views::theme::fontPx(12.5, QFont::Medium);
    const QFont currentFont = views::theme::fontPx(12.5, QFont::Bold);
    const QFont hintFont = views::theme::fontPx(11);
    for (int j = 0; j < kWizardStepCount; ++j) {
        const StepState from = stepStateOf(j, previous_);
        const StepState to = stepStateOf(j, current_);
        const qreal left = j * itemWidth;
        const QPointF centre(left + 14, kRowHeight / 2.0);
        paintStepCircle(p, centre, from, to, amount_, j + 1);
        if (j < kWizardStepCount - 1) {
            // The line starts 8 past the edge of the largest circle (centre 14, radius 12) and
            // ends 8 before the next item. At a width of 640 an item is 160 wide and the first
            // line runs from 34 to 152.
            const qreal x0 = left + 14 + 12 + 8;
            const qreal x1 = left + itemWidth - 8;
            // An item of 42 or narrower has no room for a line.
            if (x1 > x0) {
                // The connector follows the step on its left and turns green once that step is
                // done.
                auto lineOf = [](StepState s) {
                    return s == StepState::done ? c::success : c::border;
                };
                p.setPen(Qt::NoPen);
                p.setBrush(mix(lineOf(from), lineOf(to), amount_));
                p.drawRoundedRect(QRectF(x0, kRowHeight / 2.0 - 1, x1 - x0, 2), 1, 1);
            }
        }
        const StepState shown = amount_ < 0.5 ? from : to;
        const QRectF labelBox(left, kLabelTop, itemWidth - 12, 18);
        // The weight switches halfway while the colour below blends. The font is set before the
        // text is elided, because the metrics are taken from the painter.
        p.setFont(shown == StepState::current ? currentFont : labelFont);
        p.setPen(mix(labelColour(from), labelColour(to), amount_));
        p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font()).elidedText(wizardStepLabel(kind_, j), Qt::ElideRight,
                                                      labelBox.width()));
        // The old step's hint goes at once; only the new one fades in, through its alpha.
        if (to == StepState::current) {
            QColor hint = c::textMuted;
            hint.setAlphaF(amount_);
            p.setFont(hintFont);
            p.setPen(hint);
            const QRectF hintBox(left, kLabelTop + 18, itemWidth - 12, 16);
            p.drawText(hintBox, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(hintFont).elidedText(wizardStepHint(kind_, j), Qt::ElideRight,
                                                          hintBox.width()));
        }
    }
}

}  // namespace welmora::protocols
