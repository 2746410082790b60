#pragma once

#include "fleet/core/FleetModel.h"

#include <QString>
#include <QWidget>

namespace welmora::services {
class AppServices;
}

namespace welmora::shell {

class ContentSlot;

// "Stan floty": the donut, the legend and the share in use.
class FleetStatusPanel : public QWidget {
    Q_OBJECT

public:
    FleetStatusPanel(services::AppServices& services, fleet::FleetStream* fleet,
                     QWidget* parent = nullptr);
    fleet::FleetStream* stream() const { return stream_; }

private:
    void rebuild();

    services::AppServices& services_;
    fleet::FleetStream* stream_;
    // What the panel shows, in a few words: a delivery that would show the
    // same builds nothing.
    QString shownKey_;
    ContentSlot* slot_;
};

}  // namespace welmora::shell
