#include "app/Entrances.h"

#include "fleet/ui/FleetScreens.h"
#include "services/AppServices.h"

namespace welmora::app {

void wireEntrances(services::AppServices& services)
{
    // Each subsystem's screens are set here as its ui library provides them.
    services.setEntrances(nullptr, std::make_unique<fleet::FleetScreens>(services));
}

}  // namespace welmora::app
