/*
 * Follows a focused widget with a helper object that scrolls again whenever the widget moves or
 * resizes or the vertical scroll range changes.
 */
#include "views/widgets/KeptInView.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace welmora::views {

namespace {

// Lives on the widget until it loses the focus.
class KeptInView : public QObject {
public:
    // As a child of the widget, the helper also goes when the widget is destroyed before losing
    // the focus.
    KeptInView(QWidget* widget, QScrollArea* scroll) : QObject(widget), scroll_(scroll)
    {
        widget->installEventFilter(this);
        connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                [widget, scroll] { scroll->ensureWidgetVisible(widget, 0, 16); });
        scroll->ensureWidgetVisible(widget, 0, 16);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            scroll_->ensureWidgetVisible(static_cast<QWidget*>(watched), 0, 16);
        } else if (event->type() == QEvent::FocusOut) {
            // Deferred, because the helper is still inside its own event filter here.
            deleteLater();
        }
        // The widget must still get its events.
        return false;
    }

private:
    QScrollArea* scroll_;
};

}  // namespace

void keepInView(QWidget* widget, QScrollArea* scroll)
{
    new KeptInView(widget, scroll);
}

}  // namespace welmora::views
