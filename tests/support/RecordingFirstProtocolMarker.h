#pragma once

#include "store/repositories/FirstProtocolMarker.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace welmora::test {

// Counts the closed protocols it is told of. While `hold` is set, a call
// does not finish until it is cleared, so a caller that waited for the
// marker would never return.
class RecordingFirstProtocolMarker final : public store::FirstProtocolMarker {
public:
    int started = 0;
    int finished = 0;
    bool hold = false;

    QCoro::Task<void> markFirstProtocolOnce() override
    {
        ++started;
        while (hold) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        ++finished;
    }
};

}  // namespace welmora::test
