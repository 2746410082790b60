/*
 * Draws the framed card and adds hover and focus motion around it. SurfaceCard paints fill, accent
 * stripe, border and focus ring from its stored state, with the content in a layout whose margins
 * make room for the stripe. TappableCard wraps such a card: TapSurface reports a change through
 * stateChanged(), which starts two animations, and their values reach the card through applyLift()
 * and applyRing(). lift_ and ring_ hold the values last applied, so a new animation can start from
 * them.
 */
#include "views/widgets/SurfaceCard.h"

#include "views/theme/Motion.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace welmora::views {

namespace {
constexpr int kStripe = 3;
constexpr int kHoverMs = 140;
}  // namespace

SurfaceCard::SurfaceCard(QWidget* child, QMargins padding, const QColor& accent, QWidget* parent)
    : QWidget(parent), body_(new QVBoxLayout(this)), padding_(padding), accent_(accent)
{
    setObjectName(QStringLiteral("surfaceCard"));
    body_->setSpacing(8);
    applyPadding();
    if (child) {
        body_->addWidget(child);
    }
}

void SurfaceCard::setAccent(const QColor& accent)
{
    accent_ = accent;
    applyPadding();
    update();
}

void SurfaceCard::setFocusRing(qreal amount)
{
    focusRing_ = amount;
    update();
}

void SurfaceCard::applyPadding()
{
    // Starts from the stored padding, not the current margins, so repeated accent changes do not
    // add up: a left margin of 16 becomes 19 with an accent and 16 again with an invalid colour.
    QMargins m = padding_;
    if (accent_.isValid()) {
        m.setLeft(m.left() + kStripe);
    }
    body_->setContentsMargins(m);
}

void SurfaceCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outer, theme::cardRadius, theme::cardRadius);
    p.fillPath(shape, theme::colors::card);
    if (accent_.isValid()) {
        p.save();
        // The clip makes the stripe follow the rounded left corners; it is undone before the
        // border is drawn, as it would cut off the outer half of that line.
        p.setClipPath(shape);
        p.fillRect(QRectF(0, 0, kStripe, height()), accent_);
        p.restore();
    }
    p.setPen(QPen(theme::colors::border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (focusRing_ > 0) {
        QColor ring = theme::colors::accent;
        // The amount is used directly as opacity, so 0.5 draws a half-transparent ring.
        ring.setAlphaF(static_cast<float>(focusRing_));
        p.setPen(QPen(ring, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), theme::cardRadius,
                          theme::cardRadius);
    }
}

TappableCard::TappableCard(SurfaceCard* card, std::function<void()> onTap, QWidget* parent)
    : TapSurface(std::move(onTap), parent),
      card_(card),
      liftAnimation_(new QVariantAnimation(this)),
      ringAnimation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("tappableCard"));
    auto* layout = new QVBoxLayout(this);
    // The spare pixel above the card is the room it moves into when lifted.
    layout->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(card_);
    for (auto* animation : {liftAnimation_, ringAnimation_}) {
        animation->setDuration(kHoverMs);
        animation->setEasingCurve(motion::easeOut());
    }
    connect(liftAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applyLift(v.toReal()); });
    connect(ringAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applyRing(v.toReal()); });
}

int TappableCard::liftOffset() const
{
    // The position jumps by a whole pixel at the halfway point, while the shadow changes
    // gradually.
    return lift_ >= 0.5 ? 1 : 0;
}

void TappableCard::stateChanged()
{
    const qreal liftTarget = isLifted() ? 1.0 : 0.0;
    liftAnimation_->stop();
    // Starting from the present value avoids a jump when the state flips midway: a card left at
    // 0.6 sinks from 0.6, not from 1.
    liftAnimation_->setStartValue(lift_);
    liftAnimation_->setEndValue(liftTarget);
    liftAnimation_->start();
    ringAnimation_->stop();
    ringAnimation_->setStartValue(ring_);
    ringAnimation_->setEndValue(isFocused() ? 1.0 : 0.0);
    ringAnimation_->start();
}

void TappableCard::applyLift(qreal amount)
{
    lift_ = amount;
    const int up = liftOffset();
    // Top and bottom margins add up to 1 in both positions, so the lift moves the card without
    // changing the size this widget asks for.
    layout()->setContentsMargins(0, 1 - up, 0, up);
    if (amount <= 0) {
        if (shadow_) {
            card_->setGraphicsEffect(nullptr);  // deletes the effect
            shadow_ = nullptr;
        }
        return;
    }
    // The card owns the effect once it is set; shadow_ only refers to it and must be cleared
    // whenever the effect is removed.
    if (!shadow_) {
        shadow_ = new QGraphicsDropShadowEffect;
        shadow_->setColor(QColor(0, 0, 0, 64));
        card_->setGraphicsEffect(shadow_);
    }
    // Halfway, at 0.5, the blur is 11.5 and the offset 4.5; fully lifted they are 20 and 8.
    shadow_->setBlurRadius(3 + amount * 17);
    shadow_->setOffset(0, 1 + amount * 7);
}

void TappableCard::applyRing(qreal amount)
{
    ring_ = amount;
    card_->setFocusRing(amount);
}

QWidget* makeSurfaceCard(QWidget* child, int padding, std::function<void()> onTap,
                         const QColor& accent)
{
    auto* card = new SurfaceCard(child, padding, accent);
    if (!onTap) {
        return card;
    }
    // The caller gets the outermost widget, without a parent, and has to place it; the inner card
    // belongs to the wrapper through its layout.
    return new TappableCard(card, std::move(onTap));
}

}  // namespace welmora::views
