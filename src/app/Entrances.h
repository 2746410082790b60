#pragma once

namespace welmora::services {
class AppServices;
}

namespace welmora::app {

// Sets the screens through which the subsystems open each other's screens.
void wireEntrances(services::AppServices& services);

}  // namespace welmora::app
