#include "views/widgets/ScrollBarRoom.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>

#include <algorithm>

namespace welmora::views {

ScrollBarRoom::ScrollBarRoom(QScrollArea* scroll, QLayout* row, int rightMargin)
    : QObject(scroll), scroll_(scroll), row_(row), rightMargin_(rightMargin)
{
    scroll->viewport()->installEventFilter(this);
}

bool ScrollBarRoom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == scroll_->viewport()) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

void ScrollBarRoom::update()
{
    // What the frame and the bar take beside the viewport; the frame takes
    // the same on the left, so only the difference is the bar.
    const int bar = scroll_->width() - scroll_->viewport()->width() - 2 * scroll_->frameWidth();
    QMargins margins = row_->contentsMargins();
    margins.setRight(std::max(0, rightMargin_ - bar));
    if (margins != row_->contentsMargins()) {
        row_->setContentsMargins(margins);
        // The area's widget may have been laid out for its new width with
        // the old margin already; it is laid out again at once, not on a
        // later turn of the event loop.
        if (QWidget* content = scroll_->widget(); content && content->layout()) {
            content->layout()->activate();
        }
    }
}

}  // namespace welmora::views
