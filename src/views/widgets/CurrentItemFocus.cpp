/*
 * Helpers for views that show focus on their current item: telling assistive tools about it,
 * sizing a page step, and spotting a focus ring change. The deferred announcement goes through the
 * direct one, which checks the view's state again when it runs.
 */
#include "views/widgets/CurrentItemFocus.h"

#include "views/theme/FocusRing.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QDynamicPropertyChangeEvent>
#include <QScrollArea>

#include <algorithm>

namespace welmora::views {

void announceCurrentItem(QAbstractItemView* view)
{
    const QModelIndex current = view->currentIndex();
    if (!QAccessible::isActive() || !current.isValid() || !view->hasFocus()) {
        return;
    }
    QAccessibleEvent event(view, QAccessible::Focus);
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
}

void announceCurrentItemAfterFocusIn(QAbstractItemView* view)
{
    if (QAccessible::isActive()) {
        // The view is the call's context, so the queued call is dropped if the view is destroyed
        // first.
        QMetaObject::invokeMethod(
            view, [view] { announceCurrentItem(view); }, Qt::QueuedConnection);
    }
}

int rowsInSight(const QWidget* widget, int rowHeight)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (const auto* scroll = qobject_cast<const QScrollArea*>(up)) {
            // Whole rows only: a 500 px viewport with 48 px rows gives 10. The inner max keeps a
            // zero row height from dividing by zero.
            return std::max(1, scroll->viewport()->height() / std::max(1, rowHeight));
        }
    }
    return 0;
}

bool isFocusRingChange(const QEvent* event)
{
    return event->type() == QEvent::DynamicPropertyChange &&
           static_cast<const QDynamicPropertyChangeEvent*>(event)->propertyName() ==
               focusRingProperty;
}

}  // namespace welmora::views
