/*
 * Turns mouse and keyboard events into one tap and tracks hover, focus and press. Enter, leave and
 * focus events update the flags and then call stateChanged(), so a subclass reads the new state
 * there. Mouse release, activation keys and tap() all end in activate().
 */
#include "views/widgets/TapSurface.h"

#include "views/theme/FocusRing.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace welmora::views {

bool isActivationKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
           key == Qt::Key_Select;
}

TapSurface::TapSurface(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap))
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void TapSurface::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    stateChanged();
    QWidget::enterEvent(event);
}

void TapSurface::leaveEvent(QEvent* event)
{
    hovered_ = false;
    pressed_ = false;
    stateChanged();
    QWidget::leaveEvent(event);
}

void TapSurface::focusInEvent(QFocusEvent* event)
{
    // Having the focus is not enough: where wantsFocusRing() says no, focused_ stays false
    // although keys still arrive here.
    focused_ = wantsFocusRing(this);
    stateChanged();
    QWidget::focusInEvent(event);
}

void TapSurface::focusOutEvent(QFocusEvent* event)
{
    focused_ = false;
    stateChanged();
    QWidget::focusOutEvent(event);
}

void TapSurface::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter carries KeypadModifier, so that one is ignored; Ctrl+Enter and the like
    // go on to the base class.
    if (isActivationKey(event->key()) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TapSurface::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TapSurface::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing whichever button clears the press, so a tap needs a left press followed directly
    // by a left release inside the surface.
    const bool wasPressed = std::exchange(pressed_, false);
    if (event->button() == Qt::LeftButton && wasPressed &&
        rect().contains(event->position().toPoint())) {
        event->accept();
        activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TapSurface::activate()
{
    // The action may delete this surface; work only on copies from here on.
    const auto action = onTap_;
    // Slots run before the action. One that calls setOnTap() affects the next tap, as this one
    // uses the copy.
    emit tapped();
    if (action) {
        action();
    }
}

}  // namespace welmora::views
