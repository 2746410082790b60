/*
 * Places items in left-to-right rows that wrap at the available width. One pass, arrange(), serves
 * both questions Qt asks: heightForWidth() runs it without moving anything, and setGeometry() runs
 * it with apply set, so measured and real rows break at the same places. The items_ vector owns
 * its pointers: addItem() takes an item over, takeAt() hands it back to the caller, and the
 * destructor deletes what is left.
 */
#include "views/widgets/WrapLayout.h"

#include <QWidget>

#include <algorithm>

namespace welmora::views {

WrapLayout::WrapLayout(QWidget* parent, int horizontalGap, int verticalGap)
    : QLayout(parent), hGap_(horizontalGap), vGap_(verticalGap)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void WrapLayout::addItem(QLayoutItem* item)
{
    items_.push_back(item);
}

int WrapLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* WrapLayout::itemAt(int index) const
{
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    return items_[static_cast<size_t>(index)];
}

QLayoutItem* WrapLayout::takeAt(int index)
{
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int WrapLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::sizeHint() const
{
    // As wide as one row of everything; the height follows from the width.
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // The gap goes before each item but the first: widths 40 and 60 with a gap of 8 give 108.
        width += (width > 0 ? hGap_ : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize WrapLayout::minimumSize() const
{
    // The largest single minimum, not a sum, because a row may break between two items.
    QSize size;
    for (QLayoutItem* item : items_) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void WrapLayout::clear()
{
    // Widgets go later: one of them may be the sender of the signal whose
    // handler asked for the clearing.
    while (QLayoutItem* item = takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

int WrapLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1: in a width of 100, an item of 46 at x =
        // 54 still fits. The first test keeps an item wider than the area from leaving an empty
        // row above it.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + vGap_;
            rowHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), hint));
        }
        x += hint.width() + hGap_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // y already includes the top margin, so only the bottom one is added.
    return y + rowHeight - rect.y() + m.bottom();
}

}  // namespace welmora::views
