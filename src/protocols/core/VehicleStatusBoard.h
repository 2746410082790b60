#pragma once

#include "store/records/Enums.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace welmora::protocols {

// The fleet status of each vehicle today, as the wizard's fleet stream last
// told it. Before the first snapshot nothing is known and no vehicle has a
// status; afterwards a vehicle that the snapshot does not name is available.
class VehicleStatusBoard : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool isKnown() const { return known_; }
    std::optional<store::VehicleFleetStatus> statusOf(const QString& vehicleId) const;
    void setStatuses(QHash<QString, store::VehicleFleetStatus> statuses);

signals:
    void changed();

private:
    bool known_ = false;
    QHash<QString, store::VehicleFleetStatus> statuses_;
};

}  // namespace welmora::protocols
