/*
 * Wires the repositories and the sealing service to one opened database and data directory for the
 * benchmarks, with secrets from a memory store and a first-protocol marker that does nothing.
 */
#pragma once

#include "BenchData.h"

#include "store/integrity/DeviceIdentity.h"
#include "store/integrity/DeviceKeyStore.h"
#include "store/integrity/SealChainService.h"
#include "store/platform/Clock.h"
#include "store/repositories/FirstProtocolMarker.h"
#include "store/repositories/PhotoRepository.h"
#include "store/repositories/ProtocolRepository.h"
#include "store/schema/AppDatabase.h"
#include "support/MemorySecretStore.h"

#include <memory>

namespace welmora::bench {

struct NoFirstProtocolMarker final : store::FirstProtocolMarker {
    QCoro::Task<void> markFirstProtocolOnce() override { co_return; }
};

// The protocol services over one generated data set, as start-up builds them.
struct ProtocolServices {
    explicit ProtocolServices(const BenchData& data)
        : db(data.open()),
          identity(data.dataDir()),
          seals(*db, keys, identity, clock, data.dataDir()),
          protocols(*db, clock, identity, seals, marker, data.dataDir()),
          photos(*db, clock, data.dataDir())
    {
    }

    // Members are initialised in the order declared here, not in that of the constructor's list,
    // and destroyed in reverse. Keep each one below those it is built from: the keys after the
    // secrets, the seals after the database, clock, keys and identity.
    std::unique_ptr<store::AppDatabase> db;
    store::UtcClock clock;
    welmora::test::MemorySecretStore secrets;
    store::DeviceKeyStore keys{secrets};
    store::DeviceIdentity identity;
    NoFirstProtocolMarker marker;
    store::SealChainService seals;
    store::ProtocolRepository protocols;
    store::PhotoRepository photos;
};

}  // namespace welmora::bench
