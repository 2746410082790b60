/*
 * Puts a message card over a window as a direct child of its top-level widget, and finds it again
 * by searching that widget's children, so no separate record of the current card is kept. Showing
 * a message dismisses the card found there, then creates, places and raises a new one. Each card
 * follows its window's resizes through an event filter and dismisses itself by timer. Calls with a
 * null widget do nothing or give an empty text.
 */
#include "views/navigation/Snackbar.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace welmora::views {

namespace {

constexpr int kMargin = 24;
constexpr int kMinWidth = 160;
constexpr int kMaxWidth = 640;
// Raised above the cards it floats over: lighter than a card, with the edge
// of a control and a shadow under it.
const QColor kFill{0x26, 0x2D, 0x3F};

class SnackbarCard : public QWidget {
public:
    SnackbarCard(QWidget* window, const QString& text, int ms) : QWidget(window)
    {
        setObjectName(QStringLiteral("snackbar"));
        // Clicks pass through the card to the widgets under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        label_ = theme::makeLabel(text, theme::TextRole::bodyMedium, this);
        label_->setObjectName(QStringLiteral("snackbarText"));
        label_->setWordWrap(true);
        layout->addWidget(label_);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 6);
        shadow->setColor(QColor(0, 0, 0, 170));
        setGraphicsEffect(shadow);
        window->installEventFilter(this);
        // With the card as context object, the timer is dropped if the card is deleted first, for
        // example along with its window.
        QTimer::singleShot(ms, this, [this] { dismiss(); });
    }

    QString text() const { return label_->text(); }
    bool isDismissed() const { return dismissed_; }

    void dismiss()
    {
        // deleteLater leaves the card among the window's children until the event loop runs, so
        // this flag is what makes currentCard skip it meanwhile.
        dismissed_ = true;
        setObjectName(QString());  // only the card on screen answers to the name
        hide();
        deleteLater();
    }

    void place()
    {
        QWidget* window = parentWidget();
        const int avail = std::max(0, window->width() - 2 * kMargin);
        // As wide as its text on one line, up to the widest card; longer texts wrap.
        const QMargins margins = layout()->contentsMargins();
        const int natural = label_->fontMetrics().horizontalAdvance(label_->text()) +
                            margins.left() + margins.right() + 2;
        // The window's limit is applied last, so a narrow window can push the card below
        // kMinWidth. A natural width of 934 in a window 1000 wide gives min(952, 640) = 640 and x
        // = 180; in a window 150 wide the card gets 102.
        const int w = std::min(avail, std::clamp(natural, kMinWidth, kMaxWidth));
        const int h =
            layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
        setGeometry((window->width() - w) / 2, window->height() - kMargin - h, w, h);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            place();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the one-pixel outline wholly inside the widget, where it is
        // not clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::cardRadius,
                            theme::cardRadius);
        p.fillPath(path, kFill);
        p.setPen(QPen(theme::colors::outlineBorder, 1));
        p.drawPath(path);
    }

private:
    QLabel* label_;
    bool dismissed_ = false;
};

SnackbarCard* currentCard(const QWidget* any)
{
    if (!any) {
        return nullptr;
    }
    const QWidget* window = any->window();
    for (QObject* child : window->children()) {
        // SnackbarCard declares no Q_OBJECT, so qobject_cast cannot be used here.
        auto* card = dynamic_cast<SnackbarCard*>(child);
        if (card && !card->isDismissed()) {
            return card;
        }
    }
    return nullptr;
}

}  // namespace

void Snackbar::show(QWidget* anyWidgetOfTheScreen, const QString& text, int ms)
{
    if (!anyWidgetOfTheScreen) {
        return;
    }
    if (SnackbarCard* old = currentCard(anyWidgetOfTheScreen)) {
        old->dismiss();
    }
    auto* card = new SnackbarCard(anyWidgetOfTheScreen->window(), text, ms);
    // Placed before it is shown, so the card first appears at its final position.
    card->place();
    card->QWidget::show();
    card->raise();
}

QString Snackbar::currentText(const QWidget* anyWidgetOfTheWindow)
{
    const SnackbarCard* card = currentCard(anyWidgetOfTheWindow);
    return card ? card->text() : QString();
}

void Snackbar::raiseCurrent(const QWidget* anyWidgetOfTheWindow)
{
    if (SnackbarCard* card = currentCard(anyWidgetOfTheWindow)) {
        card->raise();
    }
}

}  // namespace welmora::views
