#include "views/navigation/Navigator.h"

#include "views/navigation/EntryFocus.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace welmora::views {

namespace {

constexpr int kDialogMargin = 24;   // between the card and the window's edge
constexpr int kDialogPadding = 24;  // inside the card
constexpr int kSheetMinWidth = 400;
const QColor kScrim(0, 0, 0, 140);

// The card of a dialog or the panel of a sheet. It takes every click on
// itself, so that only a click on the scrim around it can dismiss.
class RouteCard : public QWidget {
public:
    RouteCard(bool rounded, QWidget* parent) : QWidget(parent), rounded_(rounded)
    {
        setObjectName(QStringLiteral("routeCard"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (rounded_) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), theme::dialogRadius, theme::dialogRadius);
            p.fillPath(path, theme::colors::surface);
        } else {
            p.fillRect(rect(), theme::colors::surface);
            p.fillRect(QRect(0, 0, 1, height()), theme::colors::border);
        }
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    bool rounded_;
};

bool takesTabFocus(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window());
}

}  // namespace

// One open route: a full page, or an overlay made of a scrim and a card.
class Route : public QWidget {
public:
    Route(Navigator* navigator, Navigator::Kind kind, QWidget* content, OverlayOptions options)
        : QWidget(navigator),
          navigator_(navigator),
          kind_(kind),
          content_(content),
          options_(options),
          completion_(std::make_shared<Navigator::Completion>())
    {
        setObjectName(kind == Navigator::Kind::page     ? QStringLiteral("pageRoute")
                      : kind == Navigator::Kind::dialog ? QStringLiteral("dialogRoute")
                                                        : QStringLiteral("sheetRoute"));
        setFocusPolicy(Qt::StrongFocus);
        // It holds the focus while none of its controls does; a screen
        // reader names it by what it is.
        setAccessibleName(kind == Navigator::Kind::page     ? QStringLiteral("Ekran")
                          : kind == Navigator::Kind::dialog ? QStringLiteral("Okno dialogowe")
                                                            : QStringLiteral("Panel boczny"));
        auto* holder = new QVBoxLayout;
        holder->setContentsMargins(0, 0, 0, 0);
        holder->setSpacing(0);
        if (kind == Navigator::Kind::page) {
            setAutoFillBackground(true);
            setLayout(holder);
            holder->addWidget(content);
        } else {
            card_ = new RouteCard(kind == Navigator::Kind::dialog, this);
            if (kind == Navigator::Kind::dialog) {
                holder->setContentsMargins(kDialogPadding, kDialogPadding, kDialogPadding,
                                           kDialogPadding);
            }
            card_->setLayout(holder);
            holder->addWidget(content);
            card_->installEventFilter(this);
        }
    }

    Navigator::Kind kind() const { return kind_; }
    QWidget* content() const { return content_; }
    QWidget* card() const { return card_; }
    bool isClosed() const { return closed_; }
    void markClosed() { closed_ = true; }
    void setDismissible(bool dismissible) { options_.dismissible = dismissible; }
    const std::shared_ptr<Navigator::Completion>& completion() const { return completion_; }

    QPointer<QWidget> previousFocus;

    void placeCard()
    {
        if (!card_) {
            return;
        }
        const QSize hint = card_->sizeHint();
        if (kind_ == Navigator::Kind::sheet) {
            int w = options_.width > 0 ? options_.width : std::max(hint.width(), kSheetMinWidth);
            w = std::min(w, width());
            card_->setGeometry(width() - w, 0, w, height());
            return;
        }
        const int availW = std::max(0, width() - 2 * kDialogMargin);
        const int availH = std::max(0, height() - 2 * kDialogMargin);
        int w = options_.width > 0 ? options_.width : hint.width();
        w = std::min(std::max(w, card_->minimumSizeHint().width()), availW);
        int h = card_->hasHeightForWidth() ? card_->heightForWidth(w) : hint.height();
        h = std::min(std::max(h, 0), availH);
        if (!heldAt_) {
            card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
            return;
        }
        // Once seen, the card keeps its top-left corner while its content
        // grows or shrinks, so that its buttons stay under the pointer; it
        // moves only as far as it must to stay inside the window.
        const int x = std::max(kDialogMargin, std::min(heldAt_->x(), width() - kDialogMargin - w));
        const int y = std::max(kDialogMargin, std::min(heldAt_->y(), height() - kDialogMargin - h));
        card_->setGeometry(x, y, w, h);
    }

    void focusFirst()
    {
        // A page that knows where the user starts gives the focus there itself.
        if (kind_ == Navigator::Kind::page && focusEntryOf(content_) &&
            (content_->hasFocus() || content_->isAncestorOf(QApplication::focusWidget()))) {
            return;
        }
        QWidget* scope = card_ ? card_ : static_cast<QWidget*>(this);
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (scope->isAncestorOf(w) && takesTabFocus(w)) {
                // A dialog that opens on its buttons opens on its default one,
                // so that Enter does what the dialog is for.
                QPushButton* main = qobject_cast<QPushButton*>(w) ? defaultButton() : nullptr;
                (main && main->isEnabled() ? main : w)->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        setFocus(Qt::OtherFocusReason);
    }

protected:
    // Tab and Shift+Tab go round the route's own controls in the order of
    // the focus chain; the route itself, which holds the focus only while
    // nothing else does, is no stop, and nothing below the route is reached.
    bool focusNextPrevChild(bool next) override
    {
        QWidget* scope = card_ ? card_ : static_cast<QWidget*>(this);
        QList<QWidget*> stops;
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (scope->isAncestorOf(w) && takesTabFocus(w) && !w->focusProxy()) {
                stops << w;
            }
        }
        if (stops.isEmpty()) {
            return true;
        }
        const qsizetype count = stops.size();
        const qsizetype at = stops.indexOf(window()->focusWidget());
        const qsizetype to =
            at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
        stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == card_ && event->type() == QEvent::LayoutRequest) {
            placeCard();
        } else if (watched == card_ && event->type() == QEvent::Paint &&
                   kind_ == Navigator::Kind::dialog && !heldAt_) {
            // The first time the card is drawn the user sees where it stands.
            heldAt_ = card_->pos();
        }
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // A window of another size centres the card anew.
        heldAt_.reset();
        placeCard();
    }

    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        placeCard();
    }

    void paintEvent(QPaintEvent*) override
    {
        if (kind_ != Navigator::Kind::page) {
            QPainter p(this);
            p.fillRect(rect(), kScrim);
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && kind_ != Navigator::Kind::page && !closed_ &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            pressDefault();
            return;
        }
        // A page that Escape does not close leaves the key to what lies around it.
        const bool pageKeepsEscape = kind_ == Navigator::Kind::page && !options_.dismissible;
        if (event->key() != Qt::Key_Escape || pageKeepsEscape) {
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        if (options_.dismissible) {
            navigator_->closeRoute(this, {});
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (kind_ != Navigator::Kind::page && options_.dismissible && options_.scrimDismisses &&
            card_ && !card_->geometry().contains(event->position().toPoint())) {
            navigator_->closeRoute(this, {});
        }
    }

private:
    // Enter that no control took: a focused button is pressed, as in a
    // dialog of the system; otherwise the content's default button, when it
    // is enabled (a disabled default takes the key and does nothing).
    void pressDefault()
    {
        // The window's focus widget, which is kept while the window is not active.
        QWidget* focused = window()->focusWidget();
        if ((qobject_cast<QPushButton*>(focused) || qobject_cast<QToolButton*>(focused)) &&
            isAncestorOf(focused) && focused->isEnabled()) {
            static_cast<QAbstractButton*>(focused)->click();
            return;
        }
        if (QPushButton* button = defaultButton(); button && button->isEnabled()) {
            button->click();
        }
    }

    QPushButton* defaultButton() const
    {
        if (kind_ == Navigator::Kind::page) {
            return nullptr;
        }
        for (QPushButton* button : content_->findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisibleTo(this)) {
                return button;
            }
        }
        return nullptr;
    }

    Navigator* navigator_;
    Navigator::Kind kind_;
    QWidget* content_;
    QWidget* card_ = nullptr;
    OverlayOptions options_;
    // Where a dialog's card stands since it was first drawn.
    std::optional<QPoint> heldAt_;
    bool closed_ = false;
    std::shared_ptr<Navigator::Completion> completion_;
};

Navigator::Navigator(QWidget* base, QWidget* parent) : QWidget(parent), base_(base)
{
    setObjectName(QStringLiteral("navigator"));
    base_->setParent(this);
    base_->show();
    connect(qApp, &QApplication::focusChanged, this, &Navigator::onFocusChanged);
}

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
    if (destroying_) {
        content->deleteLater();
        auto done = std::make_shared<Completion>();
        done->done = true;
        return done;
    }
    auto* route = new Route(this, kind, content, options);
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
    const std::shared_ptr<Completion> completion = route->completion();
    const QPointer<QWidget> restore = route->previousFocus;
    route->hide();
    route->deleteLater();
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
