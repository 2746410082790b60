#pragma once

#include <QMargins>

class QString;
class QVBoxLayout;
class QWidget;

namespace welmora::protocols {

// Gives `step` the body every wizard step has: a vertically scrolling area
// with margins of 32 px and a centred column at most `maxWidth` wide. Returns
// the column's layout, to which the step adds its sections.
QVBoxLayout* makeStepScrollPage(QWidget* step, int maxWidth = 900,
                                QMargins margins = QMargins(32, 32, 32, 32));

// A short muted note in a card, for a step whose body is still to come.
QWidget* makeStepNote(const QString& title, const QString& text);

}  // namespace welmora::protocols
