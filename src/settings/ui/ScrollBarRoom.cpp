/*
 * Listens for resizes of a scroll area's viewport and takes the width the viewport lost off the
 * row's right margin, down to zero at the least.
 */
#include "settings/ui/ScrollBarRoom.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>

#include <algorithm>

namespace welmora::settings {

ScrollBarRoom::ScrollBarRoom(QScrollArea* scroll, QLayout* row, int sideMargin)
    : QObject(scroll), scroll_(scroll), row_(row), sideMargin_(sideMargin)
{
    scroll->viewport()->installEventFilter(this);
}

bool ScrollBarRoom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == scroll_->viewport()) {
        // With a side margin of 28 and a bar of 12, the right margin becomes 16.
        const int bar = scroll_->width() - scroll_->viewport()->width();
        QMargins margins = row_->contentsMargins();
        margins.setRight(std::max(0, sideMargin_ - bar));
        if (margins != row_->contentsMargins()) {
            row_->setContentsMargins(margins);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace welmora::settings
