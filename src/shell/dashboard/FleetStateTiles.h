#pragma once

#include "fleet/core/FleetModel.h"
#include "shell/dashboard/ProtocolsWatch.h"

#include <QString>
#include <QWidget>

#include <array>

namespace welmora::services {
class AppServices;
}

namespace welmora::shell {

class ContentSlot;
class FleetStateTile;

// Available and issued cars, pending and overdue returns.
class FleetStateTiles : public QWidget {
    Q_OBJECT

public:
    FleetStateTiles(services::AppServices& services, fleet::FleetStream* fleet,
                    ProtocolsWatch* openHandovers, QWidget* parent = nullptr);

private:
    void rebuild();

    services::AppServices& services_;
    fleet::FleetStream* fleet_;
    ProtocolsWatch* open_;
    // What the panel shows, in a few words: a delivery that would show the
    // same builds nothing.
    QString shownKey_;
    ContentSlot* slot_;
    // Made once; later figures change their texts.
    std::array<FleetStateTile*, 4> tiles_{};
};

}  // namespace welmora::shell
