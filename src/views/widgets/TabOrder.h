#pragma once

#include <QList>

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

}  // namespace welmora::views
