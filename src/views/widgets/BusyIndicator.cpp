/*
 * Draws a turning ring in two ways: as a widget that repaints itself, and as pixmaps set one after
 * another as a button's icon. Both run an endless animation from makeTurn whose value is the
 * angle, and both draw through paintRing. The widget's turn follows show and hide, the button's
 * follows setBusy.
 */
#include "views/widgets/BusyIndicator.h"

#include "views/theme/ThemeColors.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVariantAnimation>

namespace welmora::views {
namespace {

constexpr int kTurnMs = 900;

QVariantAnimation* makeTurn(QObject* parent)
{
    auto* turn = new QVariantAnimation(parent);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(kTurnMs);
    turn->setLoopCount(-1);
    return turn;
}

// At angle 0 the arc starts at 90 * 16 = 1440, twelve o'clock, and runs 270 degrees clockwise; at
// angle 90 it starts at three o'clock.
void paintRing(QPainter& p, const QRectF& box, qreal stroke, const QColor& color, qreal angle)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The pen straddles its line, so a stroke of 3 needs the ring 1.5 in to stay inside the box.
    const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QColor track = color;
    track.setAlphaF(0.18);
    p.setPen(QPen(track, stroke));
    p.drawEllipse(ring);
    QPen arc(color, stroke);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // Qt counts angles counter-clockwise in 1/16 degree; the arc turns clockwise.
    p.drawArc(ring, static_cast<int>((90 - angle) * 16), -270 * 16);
}

}  // namespace

// An invalid colour, as the default argument is, means the theme's accent.
BusyIndicator::BusyIndicator(int size, qreal stroke, const QColor& color, QWidget* parent)
    : QWidget(parent),
      size_(size),
      stroke_(stroke),
      color_(color.isValid() ? color : views::theme::colors::accent),
      turn_(makeTurn(this))
{
    setObjectName(QStringLiteral("busyIndicator"));
    setFixedSize(size, size);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toReal();
        update();
    });
}

bool BusyIndicator::isTurning() const
{
    return turn_->state() == QAbstractAnimation::Running;
}

QPixmap BusyIndicator::frame(int size, qreal stroke, const QColor& color, qreal angle,
                             qreal devicePixelRatio)
{
    // At a ratio of 2 a size of 16 gives 32 x 32 pixels, still painted in 16 x 16 units.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintRing(p, QRectF(0, 0, size, size), stroke, color, angle);
    return pixmap;
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintRing(p, QRectF(rect()), stroke_, color_, angle_);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    turn_->start();
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    turn_->stop();
}

// The icon the button has now becomes the idle one; an icon set on the button later is lost at the
// next busy spell unless it goes through setIdleIcon.
ButtonBusyIcon::ButtonBusyIcon(QAbstractButton* button, const QColor& color, int size, qreal stroke)
    : QObject(button),
      button_(button),
      color_(color),
      size_(size),
      stroke_(stroke),
      idle_(button->icon()),
      turn_(makeTurn(this))
{
    connect(turn_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { showFrame(value.toReal()); });
}

void ButtonBusyIcon::setIdleIcon(const QIcon& icon)
{
    idle_ = icon;
    // While busy the icon is only noted; setBusy(false) puts it on.
    if (!busy_ && button_) {
        button_->setIcon(idle_);
    }
}

void ButtonBusyIcon::setBusy(bool busy)
{
    if (busy == busy_ || !button_) {
        return;
    }
    busy_ = busy;
    if (busy) {
        showFrame(0);
        turn_->start();
    } else {
        // Left running, the turn would put its next frame over the idle icon.
        turn_->stop();
        button_->setIcon(idle_);
    }
}

void ButtonBusyIcon::showFrame(qreal angle)
{
    if (!button_) {
        return;
    }
    // A disabled button would grey the ring out; the pixmap goes in every mode.
    const QPixmap pixmap =
        BusyIndicator::frame(size_, stroke_, color_, angle, button_->devicePixelRatioF());
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    button_->setIcon(icon);
}

}  // namespace welmora::views
