#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace welmora::views {

// The controls inside `scope` that Tab can reach, in reading order: a
// widget's children are taken from top to bottom and, side by side, from left
// to right, and everything inside one child comes before its next sibling, so
// a panel's controls stay together however its content was built. Widgets
// hidden or disabled are left out, as are those that hand their focus on.
QList<QWidget*> readingOrder(QWidget* scope);

// Puts the controls of readingOrder(scope) into the Tab order one after the
// other, behind the first of them; widgets outside `scope` keep their places.
// A page whose content is replaced as data arrives (new widgets join the end
// of the focus chain) calls it before Tab moves on.
void setReadingTabOrder(QWidget* scope);

// Whether the keyboard focus is on `scope` or on a control inside it.
bool hasFocusWithin(const QWidget* scope);

// Whether `scope` may take the keyboard focus without taking it from another
// control: the focus is inside it, on it, on what holds it (its page, the
// window) or nowhere.
bool mayTakeFocus(const QWidget* scope);

// Whether the focus waits for `scope` to give it on: it is on no control,
// on `scope` itself or on what holds it, not on a control of its own nor
// elsewhere (another route, another part of the screen).
bool focusIsFree(const QWidget* scope);

// Gives the focus to the control named `name` inside `scope` that Tab can
// reach and is not one of `stale` (the controls of a content replaced since);
// to `scope` itself when there is none, so that the focus is never lost.
void focusNamed(QWidget* scope, const QString& name, const QList<QWidget*>& stale = {});

// Keeps the focus over a content made anew: made before the old controls go,
// it notes the control inside `scope` that has the focus and moves the focus
// onto `scope` (so that Qt does not pass it on as they are hidden); when it
// goes, the new control of the same name has the focus, or `scope` does.
// Nothing happens when the focus was not inside `scope`, or has gone to
// another route since.
class FocusKeeper {
public:
    explicit FocusKeeper(QWidget* scope);
    ~FocusKeeper();
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

private:
    QWidget* scope_;
    bool had_ = false;
    QString name_;
    QList<QWidget*> stale_;
};

}  // namespace welmora::views
