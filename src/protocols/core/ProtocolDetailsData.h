#pragma once

#include "protocols/core/PhotoIntegrityReport.h"
#include "store/files/DataDir.h"
#include "store/integrity/SealChainService.h"
#include "store/records/Records.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace welmora::store {
class DamageMarkerRepository;
class PhotoRepository;
class ProtocolRepository;
}  // namespace welmora::store

namespace welmora::protocols {

// Everything the details screen shows of one protocol, read at one time.
struct ProtocolDetailsData {
    store::Protocol protocol;
    store::Client client;
    store::Vehicle vehicle;
    std::vector<store::Photo> photos;
    std::vector<store::Amendment> amendments;
    std::vector<store::DamageMarker> markers;
    // The handover a return was made from, with its photos and markers.
    std::optional<store::Protocol> related;
    std::vector<store::Photo> relatedPhotos;
    std::vector<store::DamageMarker> relatedMarkers;
    store::IntegrityReport integrity;
    // For a closed protocol: each photo file against its stored hash.
    PhotoIntegrityReport photoIntegrity;
    // A closed handover that is still among the open handovers.
    bool issueStillOpen = false;
};

// Reads a protocol's details step by step. Fails (with the repository's
// error) when the protocol, its client or vehicle, or its related protocol
// cannot be read, or when the seal chain cannot be verified; a broken chain
// is not a failure but the tampered verdict.
QCoro::Task<ProtocolDetailsData> loadProtocolDetails(store::ProtocolRepository& protocols,
                                                     store::PhotoRepository& photos,
                                                     store::DamageMarkerRepository& markers,
                                                     store::DataDir dataDir, QString protocolId);

}  // namespace welmora::protocols
