#pragma once

class QApplication;
class QWidget;

namespace welmora::views {

// Focus rings follow the keyboard: a control shows that it has the focus only
// when the keyboard brought it there (Tab, Shift+Tab, a shortcut, or a focus
// move that followed a key press, such as a dialog closed with Escape). A
// click leaves no ring, and neither does a focus move that followed a click.
// Text fields are not covered: they show their focus border whichever way
// they got it, since that is where typing goes.
//
// One watcher on the application decides this for every widget as the focus
// arrives and keeps the answer in the widget's "focusRing" property, which
// the stylesheet keys on (`[focusRing="true"]:focus`), the style reads for
// the focus frames it draws, and self-painted controls ask through
// showsFocusRing(). buildAppTheme() installs it; a second call changes nothing.
void installFocusRings(QApplication& app);

// The property that holds the answer for a widget (true: keyboard focus).
inline constexpr const char* focusRingProperty = "focusRing";

// Whether `widget` came by its last focus from the keyboard (read it in
// focusInEvent, where hasFocus() may not hold yet).
bool wantsFocusRing(const QWidget* widget);
// Whether `widget` has the focus now and should show it.
bool showsFocusRing(const QWidget* widget);

}  // namespace welmora::views
