#pragma once

#include <QCoro/QCoroTask>

namespace welmora::store {

// Told after every successful finalize; records the first closed protocol.
// Implemented by the application shell, so the store does not depend on it.
class FirstProtocolMarker {
public:
    virtual ~FirstProtocolMarker() = default;
    // Never fails.
    virtual QCoro::Task<void> markFirstProtocolOnce() = 0;
};

}  // namespace welmora::store
