#pragma once

class QAbstractItemView;
class QEvent;
class QWidget;

namespace welmora::views {

// Tells assistive tools that the current item of `view` has the focus: the
// view's accessible child of the same row (a list of one column), as Qt does
// for a QListView when the current item changes.
void announceCurrentItem(QAbstractItemView* view);
// The same, once the focus change under way has ended: a view calls it from
// its focusInEvent, since Qt tells of the view itself as focused after that
// event, which would leave a screen reader on the list instead of its item.
void announceCurrentItemAfterFocusIn(QAbstractItemView* view);

// How many rows `rowHeight` high the scroll area around `widget` shows at
// once, at least 1; 0 when no scroll area holds it (the caller pages by its
// own height then).
int rowsInSight(const QWidget* widget, int rowHeight);

// Whether `event` tells its widget that its focus ring came or went (the
// "focusRing" property of views/theme/FocusRing.h changed), so that a view
// that paints the ring on its current item repaints it.
bool isFocusRingChange(const QEvent* event);

}  // namespace welmora::views
