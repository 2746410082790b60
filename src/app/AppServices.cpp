/*
 * Constructs the shared services over one database; `clock` refers to the object that `seams`
 * holds, so `seams` must stay declared before it.
 */
#include "app/AppServices.h"

namespace welmora::app {

AppServices::AppServices(store::AppDatabase& db, AppSeams s)
    : database(db),
      seams(std::move(s)),
      clock(*seams.clock),
      deviceIdentity(seams.dataDir),
      clients(db, clock),
      vehicles(db, clock),
      reservations(db, clock),
      photos(db, clock, seams.dataDir),
      damageMarkers(db, clock),
      auditLog(db, clock)
{
}

}  // namespace welmora::app
