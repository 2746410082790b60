#pragma once

#include "store/records/DateTime.h"
#include "store/records/Records.h"
#include "views/widgets/SurfaceCard.h"

#include <functional>

namespace welmora::views {
class StatusPill;
}

namespace welmora::fleet {

// The card of a vehicle's due dates: OC, AC and the inspection, each with the
// pill of where it stands, and "Edytuj" (`edit`). The same pills show each
// new state of the vehicle.
class ComplianceCard : public views::SurfaceCard {
    Q_OBJECT

public:
    explicit ComplianceCard(std::function<void()> edit, QWidget* parent = nullptr);

    void showDates(const store::Vehicle& vehicle, const store::DateTime& now);

private:
    views::StatusPill* pills_[3] = {};
};

}  // namespace welmora::fleet
