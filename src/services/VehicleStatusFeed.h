#pragma once

namespace welmora::protocols {
class VehicleStatusBoard;
}

namespace welmora::services {

class AppServices;

// Keeps `board` told of each vehicle's fleet status at the moment each fleet
// snapshot arrives. The fleet stream is the board's own (it ends with the
// board); until its first snapshot the board knows nothing, and an error of
// the stream leaves the statuses last told.
void feedVehicleStatuses(AppServices& services, protocols::VehicleStatusBoard& board);

}  // namespace welmora::services
