#pragma once

#include <QString>

class QWidget;

namespace welmora::views {

// Short messages in a floating card at the bottom of a window. One window
// shows at most one: a new message replaces the one on screen. The card goes
// away by itself after its time and never takes keyboard focus.
class Snackbar {
public:
    static constexpr int defaultMs = 4000;

    // Shows `text` at the bottom of the window of `anyWidgetOfTheScreen` for `ms`.
    static void show(QWidget* anyWidgetOfTheScreen, const QString& text, int ms = defaultMs);
    // The message shown now in that window, or "" when none.
    static QString currentText(const QWidget* anyWidgetOfTheWindow);
    // Puts the current card back on top after other widgets were raised over it.
    static void raiseCurrent(const QWidget* anyWidgetOfTheWindow);
};

}  // namespace welmora::views
