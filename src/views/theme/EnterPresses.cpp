/*
 * Turns a plain Enter on the focused, enabled button into one click, through a filter on the
 * application object. The filter looks at key presses only and asks isEnterPress() whether to act;
 * what that turns down travels on untouched.
 */
#include "views/theme/EnterPresses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

namespace welmora::views {

namespace {

constexpr const char* kFilterName = "enterPresses";

class EnterPressFilter : public QObject {
public:
    explicit EnterPressFilter(QObject* parent) : QObject(parent)
    {
        setObjectName(QString::fromLatin1(kFilterName));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isEnterPress(watched, key)) {
            return false;
        }
        event->accept();
        // A held key presses once.
        if (!key->isAutoRepeat()) {
            static_cast<QAbstractButton*>(watched)->click();
        }
        // A repeat is swallowed too, though it clicks nothing: passed on, it could reach a
        // dialog's default button.
        return true;
    }
};

}  // namespace

bool isEnterPress(const QObject* receiver, const QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    // The keypad's Enter carries KeypadModifier, so only that flag is let through; Ctrl+Enter, for
    // one, stays with the receiver.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        return false;
    }
    const auto* button = qobject_cast<const QAbstractButton*>(receiver);
    // The key goes to the focused widget first and then to its parents; only
    // the focused button itself is pressed.
    if (!button || button != QApplication::focusWidget() || !button->isEnabled()) {
        return false;
    }
    return !qobject_cast<const QCheckBox*>(button) && !qobject_cast<const QRadioButton*>(button);
}

void installEnterPresses(QApplication& app)
{
    // The filter is a direct child of app and is found by its name, so it is never installed
    // twice.
    if (app.findChild<QObject*>(QString::fromLatin1(kFilterName), Qt::FindDirectChildrenOnly)) {
        return;
    }
    app.installEventFilter(new EnterPressFilter(&app));
}

}  // namespace welmora::views
