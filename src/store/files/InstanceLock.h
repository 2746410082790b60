#pragma once

#include "store/files/DataDir.h"

#include <QString>

#include <memory>

class QLockFile;

namespace welmora::store {

// The lock file in the support directory that one running program holds, so
// that a second one on the same folder (which would write beside the first,
// or under its restore) does not start.
inline constexpr const char* kInstanceLockFile = "welmora.lock";

class InstanceLock {
public:
    explicit InstanceLock(const DataDir& dataDir);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting. A lock left by a process that is gone
    // is taken over; one held by a running process (this one included) is
    // not. Creates the support directory when it is missing.
    bool tryTake();
    bool held() const { return held_; }

private:
    std::unique_ptr<QLockFile> file_;
    bool held_ = false;
};

// Whether a process other than this one holds the lock of `dataDir` now.
bool instanceLockHeldElsewhere(const DataDir& dataDir);

}  // namespace welmora::store
