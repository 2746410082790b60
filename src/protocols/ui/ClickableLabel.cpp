/*
 * Runs the given function when the left button is released inside the label; a release after
 * dragging outside does nothing. The function must not be empty.
 */
#include "protocols/ui/ClickableLabel.h"

#include <QMouseEvent>

namespace welmora::protocols {

ClickableLabel::ClickableLabel(const QString& text, std::function<void()> onClick)
    : QLabel(text), onClick_(std::move(onClick))
{
    // Text that looks like markup is shown as it stands.
    setTextFormat(Qt::PlainText);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        onClick_();
    }
}

}  // namespace welmora::protocols
