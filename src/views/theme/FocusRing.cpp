#include "views/theme/FocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QStyle>
#include <QWidget>

namespace welmora::views {

namespace {

// Watches the input of the whole application and tells each widget, as the
// focus reaches it, whether that focus came from the keyboard.
class FocusRingWatcher : public QObject {
public:
    explicit FocusRingWatcher(QObject* parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("focusRingWatcher"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            last_ = Input::keyboard;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            last_ = Input::pointer;
            // A click that leaves the focus where it was (on the widget that
            // has it, or on a place that takes none) takes its ring away.
            if (QWidget* focused = QApplication::focusWidget()) {
                mark(focused, false);
            }
            break;
        case QEvent::FocusIn:
            if (watched->isWidgetType()) {
                mark(static_cast<QWidget*>(watched),
                     fromKeyboard(static_cast<QFocusEvent*>(event)->reason()));
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    enum class Input { none, keyboard, pointer };

    bool fromKeyboard(Qt::FocusReason reason) const
    {
        switch (reason) {
        case Qt::MouseFocusReason:
            return false;
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            // The toolkit also moves the focus "by Tab" when a focused widget
            // is hidden, for instance by the click that closed its panel.
            return last_ != Input::pointer;
        default:
            // Set by the program (a route opened or closed, a page shown):
            // it follows whatever the user did last.
            return last_ == Input::keyboard;
        }
    }

    static void mark(QWidget* widget, bool ring)
    {
        const QVariant old = widget->property(focusRingProperty);
        if (old.isValid() && old.toBool() == ring) {
            return;
        }
        widget->setProperty(focusRingProperty, ring);
        // The stylesheet matches properties when a widget is polished.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }

    Input last_ = Input::none;
};

}  // namespace

void installFocusRings(QApplication& app)
{
    if (app.findChild<QObject*>(QStringLiteral("focusRingWatcher"), Qt::FindDirectChildrenOnly)) {
        return;
    }
    app.installEventFilter(new FocusRingWatcher(&app));
}

bool wantsFocusRing(const QWidget* widget)
{
    return widget && widget->property(focusRingProperty).toBool();
}

bool showsFocusRing(const QWidget* widget)
{
    return widget && widget->hasFocus() && wantsFocusRing(widget);
}

}  // namespace welmora::views
