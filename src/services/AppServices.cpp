#include "services/AppServices.h"

namespace welmora::app {

AppServices::AppServices(store::AppDatabase& db, AppSeams s,
                         store::FirstProtocolMarker& firstProtocolMarker)
    : database(db),
      seams(std::move(s)),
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
      auditLog(db, clock)
{
}

}  // namespace welmora::app
