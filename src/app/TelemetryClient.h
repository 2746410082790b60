#pragma once

#include "store/platform/Clock.h"
#include "store/files/DataDir.h"
#include "store/repositories/FirstProtocolMarker.h"

#include <QCoro/QCoroTask>

namespace welmora::app {

inline constexpr const char* kFirstLaunchMarker = "telemetry-first-launch-sent.flag";
inline constexpr const char* kFirstProtocolMarker = "telemetry-first-protocol-sent.flag";

// Writes the first-run marker files: the UTC time of the first launch and of
// the first closed protocol. Each file is written once and nothing is ever sent.
class TelemetryClient final : public store::FirstProtocolMarker {
public:
    TelemetryClient(store::DataDir dataDir, const store::Clock& clock)
        : dataDir_(std::move(dataDir)), clock_(clock)
    {
    }

    // Writes the marker unless it exists; never fails.
    QCoro::Task<void> markOnce(QString fileName) const;
    QCoro::Task<void> markFirstProtocolOnce() override;

private:
    store::DataDir dataDir_;
    const store::Clock& clock_;
};

QCoro::Task<void> markFirstLaunchOnce(const TelemetryClient& client);
QCoro::Task<void> markFirstProtocolOnce(const TelemetryClient& client);

}  // namespace welmora::app
