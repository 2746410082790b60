#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <any>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace welmora::views {

class Route;

// How an overlay route (dialog or sheet) may be closed without a result.
struct OverlayOptions {
    // Escape and, when scrimDismisses, a click on the scrim close it with no result.
    bool dismissible = true;
    bool scrimDismisses = true;
    // Width of the dialog card or the sheet; 0 takes the content's size hint.
    int width = 0;
};

// How a full page may be closed without a result.
struct PageOptions {
    // Escape closes it, as the back arrow of a details screen does.
    bool escapeCloses = false;
};

// The route stack of one window. At the bottom lies the base widget (the main
// window's content); above it full pages (pushed screens) and overlays
// (dialogs: a scrim and a centred card; sheets: a scrim and a panel at the
// right edge). Only the topmost route takes input. A dialog's card is centred
// until it is first drawn; from then on it keeps its top-left corner while its
// content grows or shrinks (it moves only to stay inside the window), and is
// centred anew when the window changes its size.
//
// Opening a route returns a task that completes when the route is closed:
// with the result given to popWith(), or with none when it was dismissed
// (Escape, a click on the scrim, pop() or popNoResult()). Enter in a dialog
// or a sheet that no control inside took presses the focused button, else
// the content's default button (QPushButton::setDefault) while it is
// enabled. When a route closes, the focus goes back to the control that had
// it before the route opened, while that is still shown. A route that opens
// gives the focus to its first control, a page that is an EntryFocus to its
// entry; a control with the focus that goes away (a content rebuilt) hands
// it back to the top route on the next turn, so that keys such as Escape
// always reach it. Nothing blocks: the caller co_awaits the task, the event
// loop runs on.
//
// The navigator owns what it shows. A closed route's content is deleted
// shortly after it closed (deleteLater), so an awaiting caller still finds
// it when it resumes, but should take its answer from the result. When the
// navigator itself is destroyed, every open route is deleted first and then
// every awaiting caller resumes with no result; guards (QPointer) of widgets
// inside the window are already null by then.
class Navigator : public QWidget {
    Q_OBJECT

public:
    explicit Navigator(QWidget* base, QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator nearest above `widget`, or the one in its window; null when none.
    static Navigator* of(const QWidget* widget);

    QWidget* base() const { return base_; }
    // Open routes above the base.
    int depth() const { return static_cast<int>(routes_.size()); }
    // The content of the topmost route, or the base when none is open.
    QWidget* topContent() const;
    // The content of the open route at `index`, 0 being the lowest.
    QWidget* contentAt(int index) const;

    // Pushes a full page; completes when it is popped.
    QCoro::Task<void> push(QWidget* screen, PageOptions options = {});
    // Pushes a full page that may give a result through popWith<R>().
    template <class R>
    QCoro::Task<std::optional<R>> pushForResult(QWidget* screen);
    // Shows `content` in a centred card over a scrim.
    template <class R>
    QCoro::Task<std::optional<R>> showDialog(QWidget* content, OverlayOptions options = {});
    // Shows `content` in a panel along the right edge over a scrim.
    template <class R>
    QCoro::Task<std::optional<R>> showSheet(QWidget* content, OverlayOptions options = {});

    // Closes the topmost route without a result; false when there is none.
    bool pop();
    // Closes the route that holds `context` (the topmost one when `context`
    // lies in the base) with `result`. Does nothing and returns false when
    // that route is closed already or another route lies above it.
    bool close(QWidget* context, std::any result);

    // Sets whether Escape and a click on the scrim close the route that
    // holds `context` (OverlayOptions::dismissible). A dialog that is storing
    // what it was given turns it off until it is done, so that its result is
    // not lost. False when `context` lies in no open route.
    bool setDismissible(QWidget* context, bool dismissible);

signals:
    // A route was opened or closed.
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Kind { page, dialog, sheet };
    struct Completion;
    struct Awaiter;

    QCoro::Task<std::any> open(Kind kind, QWidget* content, OverlayOptions options);
    std::shared_ptr<Completion> addRoute(Kind kind, QWidget* content, OverlayOptions options);
    void closeRoute(Route* route, std::any result);
    Route* routeOf(const QWidget* widget) const;
    void updateVisibility();
    void focusTop();
    void onFocusChanged(QWidget* old, QWidget* now);
    void refocusIfLost();
    static void complete(const std::shared_ptr<Completion>& completion, std::any result);

    friend class Route;

    QWidget* base_;
    std::vector<Route*> routes_;
    bool destroying_ = false;
};

struct Navigator::Completion {
    std::any result;
    bool done = false;
    std::coroutine_handle<> waiter;
};

struct Navigator::Awaiter {
    std::shared_ptr<Completion> completion;
    bool await_ready() const noexcept { return completion->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { completion->waiter = handle; }
    std::any await_resume() { return std::move(completion->result); }
};

template <class R>
QCoro::Task<std::optional<R>> Navigator::pushForResult(QWidget* screen)
{
    OverlayOptions routeOptions;
    routeOptions.dismissible = false;
    std::any result = co_await open(Kind::page, screen, routeOptions);
    if (!result.has_value()) {
        co_return std::nullopt;
    }
    co_return std::any_cast<R>(std::move(result));
}

template <class R>
QCoro::Task<std::optional<R>> Navigator::showDialog(QWidget* content, OverlayOptions options)
{
    std::any result = co_await open(Kind::dialog, content, options);
    if (!result.has_value()) {
        co_return std::nullopt;
    }
    co_return std::any_cast<R>(std::move(result));
}

template <class R>
QCoro::Task<std::optional<R>> Navigator::showSheet(QWidget* content, OverlayOptions options)
{
    std::any result = co_await open(Kind::sheet, content, options);
    if (!result.has_value()) {
        co_return std::nullopt;
    }
    co_return std::any_cast<R>(std::move(result));
}

// Button actions for the content of a route.

// Closes the topmost route of `context`'s navigator without a result.
bool popNoResult(const QWidget* context);

// Closes the route that holds `context` with `result` (see Navigator::close).
template <class R>
bool popWith(QWidget* context, R result)
{
    Navigator* navigator = Navigator::of(context);
    return navigator && navigator->close(context, std::any(std::move(result)));
}
inline bool popTrue(QWidget* context)
{
    return popWith(context, true);
}
inline bool popFalse(QWidget* context)
{
    return popWith(context, false);
}

}  // namespace welmora::views
