#pragma once

#include <QMetaObject>
#include <QTimer>

namespace welmora::test {

// Fires a pending timer now, as if its interval had passed: it stops (a
// single-shot timer would) and its timeout runs at once. False, and nothing
// runs, when the timer is not pending.
inline bool fireTimer(QTimer* timer)
{
    if (!timer || !timer->isActive()) {
        return false;
    }
    if (timer->isSingleShot()) {
        timer->stop();
    }
    return QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

}  // namespace welmora::test
