/*
 * Wraps a child widget that fades in while it rises to its place, after a delay that grows with
 * its index. The constructor starts a timer, enter() runs the animation, and apply() turns each
 * progress value into an opacity and a position. Size questions go to the child, as no layout
 * answers them.
 */
#include "views/widgets/StaggeredEntrance.h"

#include "views/theme/Motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QVariantAnimation>

namespace welmora::views {

int StaggeredEntrance::delayFor(int index, int cap)
{
    // With a cap of 5, index 3 waits 3 * stepMs and index 5 gives -1, which means no entrance; a
    // negative index waits 0.
    if (index >= cap) {
        return -1;
    }
    return std::max(0, index) * stepMs;
}

StaggeredEntrance::StaggeredEntrance(int index, QWidget* child, int cap, QWidget* parent)
    : QWidget(parent), child_(child)
{
    setObjectName(QStringLiteral("staggeredEntrance"));
    child_->setParent(this);
    setSizePolicy(child_->sizePolicy());
    const int delay = delayFor(index, cap);
    // The item counts as entered at once, with neither effect nor timer; resizeEvent() then places
    // the child at its final position.
    if (delay < 0) {
        entered_ = true;
        progress_ = 1;
        return;
    }
    opacity_ = new QGraphicsOpacityEffect(this);
    opacity_->setOpacity(0);
    child_->setGraphicsEffect(opacity_);
    // Parented timers and animations end with the item, so a late one changes nothing.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(delay);
    connect(timer_, &QTimer::timeout, this, &StaggeredEntrance::enter);
    timer_->start();
}

void StaggeredEntrance::enter()
{
    if (entered_) {
        return;
    }
    entered_ = true;
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(motion::easeOut());
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { apply(v.toReal()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // A finished item needs no off-screen rendering any more.
        child_->setGraphicsEffect(nullptr);
        // The widget deleted the effect when it was replaced, so the pointer must be null before
        // apply() tests it.
        opacity_ = nullptr;
        apply(1);
    });
    animation_->start(QAbstractAnimation::DeleteWhenStopped);
}

void StaggeredEntrance::apply(qreal progress)
{
    progress_ = progress;
    if (opacity_) {
        opacity_->setOpacity(progress);
    }
    // At a height of 200 the child starts 12 px low, is 6 px low at progress 0.5 and ends at 0.
    const int offset = qRound((1 - progress) * 0.06 * height());
    child_->setGeometry(0, offset, width(), height());
}

QSize StaggeredEntrance::sizeHint() const
{
    return child_->sizeHint();
}

QSize StaggeredEntrance::minimumSizeHint() const
{
    return child_->minimumSizeHint();
}

bool StaggeredEntrance::hasHeightForWidth() const
{
    return child_->hasHeightForWidth();
}

int StaggeredEntrance::heightForWidth(int width) const
{
    return child_->heightForWidth(width);
}

void StaggeredEntrance::resizeEvent(QResizeEvent*)
{
    // The current progress is used again, so a resize during the entrance doesn't make it jump.
    apply(progress_);
}

bool StaggeredEntrance::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();  // the child's size hint changed
    }
    return QWidget::event(event);
}

}  // namespace welmora::views
