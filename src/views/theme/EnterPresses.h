#pragma once

class QApplication;
class QKeyEvent;
class QObject;

namespace welmora::views {

// Enter and the keypad's Enter press a focused button, as Space does: every
// push and tool button, tab, chip, pin and tile of the program (they all are
// QAbstractButtons), outside dialogs as well as in them. Check boxes and
// radio buttons keep the toolkit's way (Enter there goes to the dialog's
// default button), and so does everything that is no button: a text field
// keeps its Enter, a list its own.
//
// One filter on the application does it; buildAppTheme() installs it, and a
// second call changes nothing.
void installEnterPresses(QApplication& app);

// Whether `event`, sent to `receiver`, is an Enter that presses a button.
bool isEnterPress(const QObject* receiver, const QKeyEvent* event);

}  // namespace welmora::views
