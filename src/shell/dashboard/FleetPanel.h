#pragma once

#include "fleet/core/FleetModel.h"

#include <QString>
#include <QWidget>

namespace welmora::services {
class AppServices;
}

namespace welmora::shell {

class ContentSlot;

// A dashboard panel over the fleet stream: a loading card until the first
// snapshot, a panel error while the stream fails, and otherwise what
// showSnapshot() builds for the snapshot. The subclass calls watchFleet() at
// the end of its constructor (the stream may deliver at once, and
// showSnapshot() is virtual).
class FleetPanel : public QWidget {
    Q_OBJECT

public:
    fleet::FleetStream* stream() const { return stream_; }

protected:
    // `errorMessage` is the panel's own line above the technical text.
    FleetPanel(services::AppServices& services, fleet::FleetStream* fleet, QString errorMessage,
               QWidget* parent);

    void watchFleet();

    // Builds what the panel shows for `snapshot`, or nothing when
    // takeShownKey() says it shows that already.
    virtual void showSnapshot(const fleet::FleetSnapshot& snapshot) = 0;

    // Whether `key`, what the panel would show in a few words, differs from
    // what it shows; it becomes the shown one when it does. A delivery that
    // would show the same builds nothing.
    bool takeShownKey(const QString& key);

    void setContent(QWidget* content);

    services::AppServices& services_;

private:
    void rebuild();

    fleet::FleetStream* stream_;
    QString errorMessage_;
    QString shownKey_;
    ContentSlot* slot_;
};

}  // namespace welmora::shell
