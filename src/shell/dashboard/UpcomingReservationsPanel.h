/*
 * Declares the fleet panel that answers a snapshot by filling itself with upcoming reservations,
 * through its override of FleetPanel's showSnapshot.
 */
#pragma once

#include "shell/dashboard/FleetPanel.h"

namespace welmora::shell {

// "Najbliższe rezerwacje": the next five reservations.
class UpcomingReservationsPanel : public FleetPanel {
    Q_OBJECT

public:
    UpcomingReservationsPanel(services::AppServices& services, fleet::FleetStream* fleet,
                              QWidget* parent = nullptr);

protected:
    void showSnapshot(const fleet::FleetSnapshot& snapshot) override;
};

}  // namespace welmora::shell
