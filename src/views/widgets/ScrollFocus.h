#pragma once

#include <QString>

class QAbstractScrollArea;

namespace welmora::views {

// A scroll area that the keyboard scrolls: a stop of the Tab order (the
// arrows, PageUp and PageDown then move it), named `name` for a screen
// reader, which shows a ring along its edge while the keyboard brought the
// focus there. The ring is drawn over the content, so nothing moves.
void makeKeyScrollable(QAbstractScrollArea* area, const QString& name);

}  // namespace welmora::views
