/*
 * Turns each fleet snapshot that carries data into vehicle statuses at the local time of its
 * arrival.
 */
#include "services/VehicleStatusFeed.h"

#include "fleet/core/FleetModel.h"
#include "protocols/core/VehicleStatusBoard.h"
#include "services/AppServices.h"

namespace welmora::services {

void feedVehicleStatuses(AppServices& services, protocols::VehicleStatusBoard& board)
{
    const fleet::FleetModel model(services.vehicles, services.protocols, services.clients,
                                  services.reservations, services.clock);
    fleet::FleetStream* stream = model.watch(&board);
    const store::Clock& clock = services.clock;
    // The clock is held by reference and must outlive the stream. Passing time alone changes no
    // status until another snapshot comes.
    stream->listen(&board, [&board, &clock](const fleet::FleetStream& s) {
        if (s.hasData()) {
            board.setStatuses(fleet::vehicleStatusesAt(s.value(), clock.nowLocal()));
        }
    });
}

}  // namespace welmora::services
