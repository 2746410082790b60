#include "views/widgets/CurrentItemFocus.h"

#include <QAbstractItemView>
#include <QAccessible>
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

int rowsInSight(const QWidget* widget, int rowHeight)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (const auto* scroll = qobject_cast<const QScrollArea*>(up)) {
            return std::max(1, scroll->viewport()->height() / std::max(1, rowHeight));
        }
    }
    return 0;
}

}  // namespace welmora::views
