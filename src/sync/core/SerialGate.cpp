#include "sync/core/SerialGate.h"

#include <QTimer>

namespace welmora::sync {

void SerialGate::leave()
{
    if (waiters_.empty()) {
        busy_ = false;
        return;
    }
    // The gate stays taken and passes to the next waiter, which resumes from
    // the event loop rather than inside the frame that is leaving.
    const std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    QTimer::singleShot(0, [next]() { next.resume(); });
}

}  // namespace welmora::sync
