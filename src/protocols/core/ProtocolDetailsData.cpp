/*
 * Awaits one repository read after another for a single protocol id and joins the results in one
 * value. The reads needed for every protocol come first; the photo check, the related handover and
 * the open flag are added afterwards, depending on status, kind and relation. Nothing is caught
 * here, so an exception from a read ends the coroutine without a partial result. The repositories
 * come by reference and must outlive the coroutine.
 */
#include "protocols/core/ProtocolDetailsData.h"

#include "protocols/core/PhotoIntegrityCheck.h"
#include "store/repositories/DamageMarkerRepository.h"
#include "store/repositories/PhotoRepository.h"
#include "store/repositories/ProtocolRepository.h"

#include <algorithm>

namespace welmora::protocols {

QCoro::Task<ProtocolDetailsData> loadProtocolDetails(store::ProtocolRepository& protocols,
                                                     store::PhotoRepository& photos,
                                                     store::DamageMarkerRepository& markers,
                                                     store::DataDir dataDir, QString protocolId)
{
    store::Protocol protocol = co_await protocols.getById(protocolId);
    auto parties = co_await protocols.getClientAndVehicle(protocol);
    std::vector<store::Photo> photoList = co_await photos.getForProtocol(protocolId);
    std::vector<store::Amendment> amendments = co_await protocols.getAmendments(protocolId);
    std::vector<store::DamageMarker> markerList = co_await markers.getForProtocol(protocolId);
    store::IntegrityReport integrity = co_await protocols.integrityStatus(protocolId);

    // The values follow the field order of ProtocolDetailsData, so a field added there needs its
    // place here too. The protocol is moved in, so later code reads data.protocol.
    ProtocolDetailsData data{std::move(protocol),
                             std::move(parties.first),
                             std::move(parties.second),
                             std::move(photoList),
                             std::move(amendments),
                             std::move(markerList),
                             std::nullopt,
                             {},
                             {},
                             std::move(integrity),
                             {},
                             false};
    if (data.protocol.status() != store::ProtocolStatus::draft) {
        // A draft skips this and keeps an empty report.
        auto entries = co_await checkPhotoIntegrity(data.photos, std::move(dataDir));
        data.photoIntegrity = PhotoIntegrityReport(std::move(entries));
    }
    if (const std::optional<QString> relatedId = data.protocol.relatedProtocolId()) {
        store::Protocol related = co_await protocols.getById(*relatedId);
        data.relatedPhotos = co_await photos.getForProtocol(*relatedId);
        data.relatedMarkers = co_await markers.getForProtocol(*relatedId);
        data.related = std::move(related);
    }
    if (data.protocol.status() != store::ProtocolStatus::draft &&
        data.protocol.kind() == store::ProtocolKind::issue) {
        const std::vector<store::Protocol> open = co_await protocols.getOpenHandovers();
        // The handover is matched by id; a draft or a return keeps false and costs no query.
        data.issueStillOpen =
            std::any_of(open.begin(), open.end(), [&data](const store::Protocol& candidate) {
                return candidate.id() == data.protocol.id();
            });
    }
    co_return data;
}

}  // namespace welmora::protocols
