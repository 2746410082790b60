#include "app/Entrances.h"

#include "services/AppServices.h"

namespace welmora::app {

void wireEntrances(services::AppServices& services)
{
    // Each subsystem's screens are set here as its ui library provides them.
    (void)services;
}

}  // namespace welmora::app
