/*
 * Tracks one busy flag for a scope and parks the keyboard focus while it is set. setBusy notes the
 * focused control and moves the focus before apply_ turns controls off; on the way back it calls
 * apply_ first, since a disabled control can't take the focus. run wraps a coroutine in the same
 * two calls.
 */
#include "views/widgets/BusyAction.h"

#include "views/widgets/TabOrder.h"

#include <QApplication>

#include <exception>
#include <utility>

namespace welmora::views {

BusyAction::BusyAction(QWidget* scope, std::function<void(bool busy)> apply)
    : scope_(scope), apply_(std::move(apply))
{
}

void BusyAction::setBusy(bool busy)
{
    // A repeated setBusy(true) skips this, so the control noted first is not replaced by the
    // scope.
    if (busy && !busy_ && hasFocusWithin(scope_)) {
        held_ = true;
        focused_ = QApplication::focusWidget();
        focusedName_ = focused_ == scope_ ? QString() : focused_->objectName();
        scope_->setFocus(Qt::OtherFocusReason);
    }
    busy_ = busy;
    apply_(busy);
    if (!busy && held_) {
        giveFocusBack();
    }
}

void BusyAction::giveFocusBack()
{
    held_ = false;
    const QPointer<QWidget> before = std::exchange(focused_, nullptr);
    if (!scope_->isVisible() || !mayTakeFocus(scope_)) {
        return;
    }
    // A control of a content replaced meanwhile is hidden on its way out.
    const bool kept =
        before && before != scope_ && scope_->isAncestorOf(before) && before->isEnabled() &&
        !(before->isHidden() && before->testAttribute(Qt::WA_WState_ExplicitShowHide));
    if (kept) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    focusNamed(scope_, focusedName_);
}

QCoro::Task<void> BusyAction::run(std::function<QCoro::Task<void>()> action)
{
    if (busy_) {
        co_return;
    }
    // This object goes with its scope: it is touched again only while that lives.
    const QPointer<QWidget> scope(scope_);
    setBusy(true);
    std::exception_ptr failure;
    try {
        // action is a parameter, so it lives in this coroutine's frame and its captures last
        // through the wait.
        QCoro::Task<void> running = action();
        co_await std::move(running);
    } catch (...) {
        // Kept until the busy state is over, then thrown on to the caller.
        failure = std::current_exception();
    }
    if (scope) {
        setBusy(false);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace welmora::views
