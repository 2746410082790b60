#pragma once

#include "store/records/DateTime.h"

namespace welmora::store {

// The source of "now" for everything that stamps a time; tests set their own.
class Clock {
public:
    virtual ~Clock() = default;
    // The current time as a UTC date-time.
    virtual DateTime now() const = 0;
    DateTime nowLocal() const { return now().toLocal(); }
};

// The computer's clock, in UTC, with microseconds.
class UtcClock final : public Clock {
public:
    DateTime now() const override;
};

// A clock that stands still until it is set or advanced.
class ManualClock final : public Clock {
public:
    explicit ManualClock(DateTime start = DateTime::utcTime(2026, 1, 15, 10, 0))
        : now_(start.toUtc())
    {
    }
    DateTime now() const override { return now_; }
    void set(DateTime value) { now_ = value.toUtc(); }
    void advanceSecs(qint64 secs) { now_ = now_.addSecs(secs); }

private:
    DateTime now_;
};

}  // namespace welmora::store
