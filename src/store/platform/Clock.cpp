/*
 * Reads the system clock as microseconds since the Unix epoch and wraps the count as UTC.
 */
#include "store/platform/Clock.h"

#include <chrono>

namespace welmora::store {

DateTime UtcClock::now() const
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return DateTime::fromMicrosSinceEpoch(
        std::chrono::duration_cast<std::chrono::microseconds>(since).count(), true);
}

}  // namespace welmora::store
