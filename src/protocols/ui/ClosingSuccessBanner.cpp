/*
 * Confirms a closing with a picture drawn from a single progress value between 0 and 1. The banner
 * owns that value and an animation advances it; the painting child reads it through a pointer and
 * asks the frame functions for the geometry of that moment. The close timer starts at
 * construction, while the animation and the fade-in start at the first show. The timer, a tap on
 * the banner and a tap on one of its filtered ancestors all end in closeBanner().
 */
#include "protocols/ui/ClosingSuccessBanner.h"

#include "protocols/core/ClosingAnimation.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace welmora::protocols {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

constexpr int kFadeMs = 180;

// The animation area, painted from the pure frames.
class AnimationArea : public QWidget {
public:
    // Holds a pointer to the banner's progress rather than a copy, so a repaint sees the current
    // value. The banner's layout makes this widget its child, which keeps the two together.
    AnimationArea(bool handover, const qreal* progress) : handover_(handover), progress_(progress)
    {
        setObjectName(QStringLiteral("closingAnimation"));
        setFixedHeight(96);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(rect());
        if (handover_) {
            paintHandover(p);
        } else {
            paintReturn(p);
        }
    }

private:
    // Painted back to front: the puffs, then the car, then the check mark. The puffs carry their
    // opacity in the brush colour, the icons take it from the painter.
    void paintHandover(QPainter& p) const
    {
        const HandoverFrame f = handoverFrame(*progress_, size());
        p.setPen(Qt::NoPen);
        for (const auto& puff : f.puffs) {
            QColor dust = c::textSecondary;
            dust.setAlphaF(puff.opacity);
            p.setBrush(dust);
            p.drawEllipse(puff.circle);
        }
        p.setOpacity(f.carOpacity);
        views::icons::paint(p, f.car, Glyph::vehicles, c::accent, true);
        p.setOpacity(f.checkOpacity);
        p.save();
        // Scales around the check's centre instead of the widget's corner. With the centre at x =
        // 100 and a scale of 0.5, a point at 120 becomes 20, then 10, and lands at 110.
        p.translate(f.check.center());
        p.scale(f.checkScale, f.checkScale);
        p.translate(-f.check.center());
        views::icons::paint(p, f.check, Glyph::checkCircle, c::success, true);
        p.restore();
        p.setOpacity(1);
    }

    void paintReturn(QPainter& p) const
    {
        const ReturnFrame f = returnFrame(*progress_, size());
        p.save();
        // The middle of the bottom edge stays put while the base is squashed. With the bottom at y
        // = 80 and a vertical scale of 0.9, a top edge at 40 moves to 44.
        const QPointF anchor(f.base.center().x(), f.base.bottom());
        p.translate(anchor);
        p.scale(f.baseScaleX, f.baseScaleY);
        p.translate(-anchor);
        if (f.landed) {
            views::icons::paint(p, f.base, Glyph::checkCircle, c::success, true);
        } else {
            views::icons::paint(p, f.base, Glyph::clipboard, c::textSecondary, false);
        }
        p.restore();
        if (f.itemVisible) {
            p.save();
            p.translate(f.item.center());
            // The frame gives radians and QPainter takes degrees: π/2 becomes 90.
            p.rotate(f.itemAngle * 180.0 / M_PI);
            p.translate(-f.item.center());
            views::icons::paint(p, f.item, Glyph::key, c::warning, true);
            p.restore();
        }
    }

    bool handover_;
    const qreal* progress_;
};

}  // namespace

ClosingSuccessBanner::ClosingSuccessBanner(const store::Protocol& protocol, QWidget* parent)
    : QWidget(parent), closeTimer_(new QTimer(this)), animation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("closingSuccessBanner"));
    setCursor(Qt::PointingHandCursor);
    const bool handover = protocol.kind() == store::ProtocolKind::issue;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new AnimationArea(handover, &progress_));
    QLabel* title = views::theme::makeLabel(
        handover ? QStringLiteral("Pojazd wydany") : QStringLiteral("Pojazd przyjęty"),
        views::theme::TextRole::dialogTitle);
    title->setObjectName(QStringLiteral("closingTitle"));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    QLabel* subtitle = views::theme::makeLabel(
        protocol.documentNumber() + QStringLiteral(" — dokument zamknięty i zapisany."),
        views::theme::TextRole::bodyMedium);
    subtitle->setObjectName(QStringLiteral("closingSubtitle"));
    views::theme::setTone(subtitle, "secondary");
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);

    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kAnimationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Stored before the repaints are requested, so the area paints the new value.
        progress_ = value.toReal();
        update();
        for (QWidget* child : findChildren<QWidget*>()) {
            child->update();
        }
    });
    closeTimer_->setSingleShot(true);
    closeTimer_->setInterval(kCloseAfterMs);
    connect(closeTimer_, &QTimer::timeout, this, &ClosingSuccessBanner::closeBanner);
    // Counted from construction: if the banner is shown at once, the finished picture stays for
    // about 1000 ms (2100 less 1100).
    closeTimer_->start();
}

void ClosingSuccessBanner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; the filters, the animation and the fade are set up the
    // first time only.
    if (started_) {
        return;
    }
    started_ = true;
    animation_->start();
    // The card around the banner and the scrim beside it are tap targets too.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        // The walk includes the route widget and stops there, so that what lies behind the dialog
        // is not filtered. Without such an ancestor it goes up to the top-level widget.
        if (w->objectName() == QStringLiteral("dialogRoute")) {
            break;
        }
    }
    auto* fade = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(fade);
    auto* fadeIn = new QVariantAnimation(this);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->setDuration(kFadeMs);
    connect(fadeIn, &QVariantAnimation::valueChanged, fade,
            [fade](const QVariant& v) { fade->setOpacity(v.toReal()); });
    // Removing the effect also deletes it, so the banner is painted directly again once the fade
    // is over.
    connect(fadeIn, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ClosingSuccessBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        closeBanner();
        // The release is consumed, so the ancestor does not handle the tap as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ClosingSuccessBanner::mouseReleaseEvent(QMouseEvent* event)
{
    // An ignored release would travel on to the parent, whose filter would call closeBanner() a
    // second time.
    event->accept();
    closeBanner();
}

void ClosingSuccessBanner::closeBanner()
{
    // After a tap the timer must not fire again for a banner that is already closing.
    closeTimer_->stop();
    // Closes only the banner's own route, and only while it is the top one.
    if (views::Navigator* navigator = views::Navigator::of(this)) {
        navigator->close(this, std::any{});
    }
}

}  // namespace welmora::protocols
