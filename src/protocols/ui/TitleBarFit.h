#pragma once

#include <QList>

class QHBoxLayout;
class QPushButton;

namespace welmora::protocols {

// Gives each action of a title bar its full text ("fullText") again, then
// takes the texts away, the secondary actions ("primary" false) from the
// right first, until `row` fits its widget; a button without its text shows
// it as a tool tip.
void fitActionTexts(QHBoxLayout* row, const QList<QPushButton*>& actions);

}  // namespace welmora::protocols
