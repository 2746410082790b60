/*
 * Acts on a field only after being installed on it with installEventFilter.
 */
#include "fleet/ui/NextFieldOnEnter.h"

#include <QKeyEvent>

namespace welmora::fleet {

NextFieldOnEnter::NextFieldOnEnter(QWidget* next, QObject* parent) : QObject(parent), next_(next) {}

bool NextFieldOnEnter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Covers both Return and the keypad Enter; once the next field is destroyed, next_ is null
        // and the key passes through.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && next_) {
            next_->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace welmora::fleet
