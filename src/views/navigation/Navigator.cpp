/*
 * Stacks routes over a base widget and lets a coroutine wait until its route closes. open() adds a
 * route and awaits its Completion; closeRoute() removes the route, repairs visibility and focus,
 * and resumes the waiter with the result. The last entry of routes_ is the topmost route, and
 * close() acts on that one alone. Resumed callers may delete the navigator, so resuming comes
 * last.
 */
#include "views/navigation/Navigator.h"

#include "views/navigation/Route.h"
#include "views/navigation/Snackbar.h"

#include <QApplication>

#include <algorithm>

namespace welmora::views {

Navigator::Navigator(QWidget* base, QWidget* parent) : QWidget(parent), base_(base)
{
    setObjectName(QStringLiteral("navigator"));
    base_->setParent(this);
    // setParent() hides a widget, so the base has to be shown again.
    base_->show();
    connect(qApp, &QApplication::focusChanged, this, &Navigator::onFocusChanged);
}

// Routes are taken out of routes_ and marked closed before anything is deleted, so code running
// during the deletion sees an empty stack. The waiting callers are resumed at the very end with an
// empty result, when their guards on the deleted widgets already read null.
Navigator::~Navigator()
{
    destroying_ = true;
    // Deleting the routes moves the focus; this object must not hear of it any more.
    disconnect(qApp, &QApplication::focusChanged, this, &Navigator::onFocusChanged);
    std::vector<std::shared_ptr<Completion>> waiting;
    std::vector<Route*> routes = std::exchange(routes_, {});
    for (Route* route : routes) {
        route->markClosed();
        waiting.push_back(route->completion());
    }
    // Everything the awaiting callers could hold a guard on goes first.
    std::for_each(routes.rbegin(), routes.rend(), [](Route* r) { delete r; });
    delete base_;
    base_ = nullptr;
    for (const auto& completion : waiting) {
        complete(completion, {});
    }
}

// Looks up the parent chain first, then through the widget's whole window, which also serves
// widgets placed beside the navigator. A navigator being destroyed is skipped.
Navigator* Navigator::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* n = qobject_cast<const Navigator*>(w); n && !n->destroying_) {
            return const_cast<Navigator*>(n);
        }
    }
    if (widget) {
        for (auto* n : widget->window()->findChildren<Navigator*>()) {
            if (!n->destroying_) {
                return n;
            }
        }
    }
    return nullptr;
}

QWidget* Navigator::topContent() const
{
    return routes_.empty() ? base_ : routes_.back()->content();
}

QWidget* Navigator::contentAt(int index) const
{
    return index >= 0 && index < depth() ? routes_[static_cast<size_t>(index)]->content() : nullptr;
}

QCoro::Task<void> Navigator::push(QWidget* screen, PageOptions options)
{
    OverlayOptions routeOptions;
    routeOptions.dismissible = options.escapeCloses;
    co_await open(Kind::page, screen, routeOptions);
}

QCoro::Task<std::any> Navigator::open(Kind kind, QWidget* content, OverlayOptions options)
{
    // A named awaiter: GCC 12 destroys a temporary inside co_await twice.
    Awaiter awaiter{addRoute(kind, content, options)};
    // `this` may be gone when the route completes: nothing below the await touches it.
    std::any result = co_await awaiter;
    co_return result;
}

std::shared_ptr<Navigator::Completion> Navigator::addRoute(Kind kind, QWidget* content,
                                                           OverlayOptions options)
{
    // Nothing can be shown any more: the content is discarded and the caller gets a completion
    // that is already done, with an empty result.
    if (destroying_) {
        content->deleteLater();
        auto done = std::make_shared<Completion>();
        done->done = true;
        return done;
    }
    auto* route = new Route(this, kind, content, options);
    // Taken before the route is shown and focused, so that closeRoute() can give the focus back.
    route->previousFocus = window()->focusWidget();
    route->setGeometry(rect());
    routes_.push_back(route);
    route->show();
    route->raise();
    updateVisibility();
    Snackbar::raiseCurrent(this);
    focusTop();
    emit routesChanged();
    return route->completion();
}

bool Navigator::pop()
{
    if (routes_.empty()) {
        return false;
    }
    closeRoute(routes_.back(), {});
    return true;
}

// A context outside the routes means the topmost one. A context inside a lower or already closed
// route returns false, so a second click on a closing dialog does not close the route beneath it.
bool Navigator::close(QWidget* context, std::any result)
{
    Route* route = routeOf(context);
    if (!route) {
        if (routes_.empty()) {
            return false;
        }
        route = routes_.back();
    }
    if (route->isClosed() || routes_.empty() || routes_.back() != route) {
        return false;
    }
    closeRoute(route, std::move(result));
    return true;
}

void Navigator::closeRoute(Route* route, std::any result)
{
    auto it = std::find(routes_.begin(), routes_.end(), route);
    if (route->isClosed() || it == routes_.end()) {
        return;
    }
    route->markClosed();
    routes_.erase(it);
    // Copied out of the route so that they outlast it.
    const std::shared_ptr<Completion> completion = route->completion();
    const QPointer<QWidget> restore = route->previousFocus;
    route->hide();
    route->deleteLater();
    // Must come before the focus is restored: a widget on a covered page is not visible until this
    // call shows it.
    updateVisibility();
    if (restore && restore->isVisible() &&
        (routes_.empty() || routes_.back()->isAncestorOf(restore))) {
        restore->setFocus(Qt::OtherFocusReason);
    } else {
        focusTop();
    }
    emit routesChanged();
    // The awaiting caller runs now and may do anything, even delete this navigator.
    complete(completion, std::move(result));
}

bool Navigator::setDismissible(QWidget* context, bool dismissible)
{
    Route* route = routeOf(context);
    if (!route || route->isClosed()) {
        return false;
    }
    route->setDismissible(dismissible);
    return true;
}

// Climbs to the direct child of this navigator that holds the widget. Anything inside the base
// gives null unless the base is itself a Route.
Route* Navigator::routeOf(const QWidget* widget) const
{
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        if (w->parentWidget() == this) {
            auto it = std::find(routes_.begin(), routes_.end(), w);
            if (it != routes_.end()) {
                return *it;
            }
            // A route already closed but not yet deleted.
            return const_cast<Route*>(dynamic_cast<const Route*>(w));
        }
    }
    return nullptr;
}

// Goes from the top down and hides what lies below the first page. With a page and a route of
// another kind above it, both stay visible and the base is hidden.
void Navigator::updateVisibility()
{
    bool covered = false;
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        (*it)->setVisible(!covered);
        if ((*it)->kind() == Kind::page) {
            covered = true;
        }
    }
    base_->setVisible(!covered);
}

void Navigator::focusTop()
{
    if (!routes_.empty()) {
        routes_.back()->focusFirst();
    }
}

void Navigator::onFocusChanged(QWidget*, QWidget* now)
{
    if (!now && !destroying_ && !routes_.empty()) {
        // The control with the focus went (a content rebuilt under it): the
        // top route takes it again, so that keys still reach the screen.
        QMetaObject::invokeMethod(this, &Navigator::refocusIfLost, Qt::QueuedConnection);
        return;
    }
    // Keyboard focus must not wander below the topmost route (Tab past its end).
    if (destroying_ || routes_.empty() || !now || !isAncestorOf(now)) {
        return;
    }
    Route* top = routes_.back();
    if (now != top && !top->isAncestorOf(now)) {
        focusTop();
    }
}

void Navigator::refocusIfLost()
{
    if (!destroying_ && !routes_.empty() && !QApplication::focusWidget() && isVisible() &&
        window()->isActiveWindow()) {
        focusTop();
    }
}

// No layout manages the base and the routes, so each is fitted by hand, hidden ones included.
void Navigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    base_->setGeometry(rect());
    for (Route* route : routes_) {
        route->setGeometry(rect());
    }
}

void Navigator::complete(const std::shared_ptr<Completion>& completion, std::any result)
{
    completion->result = std::move(result);
    completion->done = true;
    // The waiter is cleared before it is resumed, so it cannot be resumed twice. The result is
    // stored earlier, as the caller reads it on waking.
    if (auto waiter = std::exchange(completion->waiter, nullptr)) {
        waiter.resume();
    }
}

bool popNoResult(const QWidget* context)
{
    Navigator* navigator = Navigator::of(context);
    return navigator && navigator->close(const_cast<QWidget*>(context), std::any{});
}

}  // namespace welmora::views
