#pragma once

#include "shell/dashboard/FleetPanel.h"

namespace welmora::shell {

// "Stan floty": the donut, the legend and the share in use.
class FleetStatusPanel : public FleetPanel {
    Q_OBJECT

public:
    FleetStatusPanel(services::AppServices& services, fleet::FleetStream* fleet,
                     QWidget* parent = nullptr);

protected:
    void showSnapshot(const fleet::FleetSnapshot& snapshot) override;
};

}  // namespace welmora::shell
