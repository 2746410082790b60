/*
 * Wires one database and the platform seams into the services that screens share. Members are made
 * in the header's declaration order, not in the order of the initializer list, so each may use
 * only those declared above it. The screen entrances arrive later through setEntrances, and their
 * getters throw until then.
 */
#include "services/AppServices.h"

#include "store/schema/AppDatabase.h"

#include <stdexcept>

namespace welmora::services {

// `s` is moved into the member first, so every later initializer reads `seams`, never `s`. `pdf`
// must likewise stay declared above `closingDocuments`, which takes it.
AppServices::AppServices(store::AppDatabase& db, AppSeams s,
                         store::FirstProtocolMarker& firstProtocolMarker)
    : seams(std::move(s)),
      clock(*seams.clock),
      deviceIdentity(seams.dataDir),
      deviceKeys(*seams.secretStore),
      seals(db, deviceKeys, deviceIdentity, clock, seams.dataDir),
      clients(db, clock),
      vehicles(db, clock),
      protocols(db, clock, deviceIdentity, seals, firstProtocolMarker, seams.dataDir),
      reservations(db, clock),
      photos(db, clock, seams.dataDir),
      damageMarkers(db, clock),
      auditLog(db, clock),
      companyProfile(db),
      pdf(seams.dataDir),
      closingDocuments(std::make_shared<protocols::StoreClosingDocuments>(seams.dataDir, pdf)),
      backups(db)
{
}

protocols::ClosingServices AppServices::closingServices(protocols::ClosingDocuments& documents)
{
    // Uses the caller's `documents`, not the `closingDocuments` member.
    return protocols::ClosingServices{protocols,      photos,    damageMarkers, reservations,
                                      companyProfile, documents, clock,         seams.dataDir};
}

void AppServices::setEntrances(std::unique_ptr<ProtocolEntrances> protocolScreens,
                               std::unique_ptr<FleetEntrances> fleetScreens)
{
    protocolEntrances_ = std::move(protocolScreens);
    fleetEntrances_ = std::move(fleetScreens);
}

ProtocolEntrances& AppServices::protocolEntrances() const
{
    if (!protocolEntrances_) {
        throw std::logic_error("the protocol screens were not set");
    }
    return *protocolEntrances_;
}

FleetEntrances& AppServices::fleetEntrances() const
{
    if (!fleetEntrances_) {
        throw std::logic_error("the fleet screens were not set");
    }
    return *fleetEntrances_;
}

}  // namespace welmora::services
