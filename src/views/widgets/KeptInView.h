#pragma once

class QScrollArea;
class QWidget;

namespace welmora::views {

// Scrolls `scroll` so that `widget`, which has just been given the focus,
// is in sight, and keeps it so while the layout still places it (a widget
// made anew is moved and sized, and its column grows, a few turns later),
// until the widget loses the focus.
void keepInView(QWidget* widget, QScrollArea* scroll);

}  // namespace welmora::views
