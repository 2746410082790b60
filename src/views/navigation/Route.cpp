#include "views/navigation/Route.h"

#include "views/navigation/EntryFocus.h"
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

Route::Route(Navigator* navigator, Navigator::Kind kind, QWidget* content, OverlayOptions options)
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

void Route::placeCard()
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

void Route::focusFirst()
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

bool Route::focusNextPrevChild(bool next)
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
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool Route::eventFilter(QObject* watched, QEvent* event)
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

void Route::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A window of another size centres the card anew.
    heldAt_.reset();
    placeCard();
}

void Route::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeCard();
}

void Route::paintEvent(QPaintEvent*)
{
    if (kind_ != Navigator::Kind::page) {
        QPainter p(this);
        p.fillRect(rect(), kScrim);
    }
}

void Route::keyPressEvent(QKeyEvent* event)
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

void Route::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (kind_ != Navigator::Kind::page && options_.dismissible && options_.scrimDismisses &&
        card_ && !card_->geometry().contains(event->position().toPoint())) {
        navigator_->closeRoute(this, {});
    }
}

void Route::pressDefault()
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

QPushButton* Route::defaultButton() const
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

}  // namespace welmora::views
