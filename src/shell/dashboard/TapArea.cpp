/*
 * Paints a hover highlight that fades in and out, and a ring for keyboard focus. stateChanged aims
 * the animation at 1 or 0, each animation step stores highlight_ and asks for a repaint, and
 * paintEvent draws from that value.
 */
#include "shell/dashboard/TapArea.h"

#include "shell/dashboard/DashboardWidgets.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace welmora::shell {

using views::theme::withAlpha;

namespace c = views::theme::colors;

namespace {
// How long the highlight takes to come and go.
constexpr int kHoverMs = 140;
}  // namespace

TapArea::TapArea(std::function<void()> onTap, qreal radius, QColor hoverFill, QWidget* parent)
    : views::TapSurface(std::move(onTap), parent),
      radius_(radius),
      hoverFill_(hoverFill.isValid() ? hoverFill : withAlpha(c::text, 0.05)),
      fade_(new QVariantAnimation(this))
{
    fade_->setDuration(kHoverMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        highlight_ = v.toReal();
        update();
    });
}

void TapArea::stateChanged()
{
    const qreal target = isHovered() ? 1.0 : 0.0;
    // A fade already running to this target is left alone, as a restart would stretch it. One that
    // turns back at 0.4 starts from 0.4, so the highlight does not jump.
    if (fade_->endValue().toReal() != target || fade_->state() != QAbstractAnimation::Running) {
        fade_->stop();
        fade_->setStartValue(highlight_);
        fade_->setEndValue(target);
        fade_->start();
    }
    update();
}

void TapArea::paintEvent(QPaintEvent*)
{
    const bool ring = isFocused() && hasFocus();
    if (highlight_ <= 0 && !ring) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (highlight_ > 0) {
        p.setPen(Qt::NoPen);
        // Scales the fill's own alpha: 0.05 at half highlight paints with 0.025.
        p.setBrush(withAlpha(hoverFill_, hoverFill_.alphaF() * highlight_));
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }
    if (ring) {
        p.setPen(QPen(c::accent, 2));
        p.setBrush(Qt::NoBrush);
        // Inset by 1 px so that the 2 px pen stays inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), std::max<qreal>(radius_, 4),
                          std::max<qreal>(radius_, 4));
    }
}

}  // namespace welmora::shell
