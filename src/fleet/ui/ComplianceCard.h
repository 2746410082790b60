#pragma once

#include "store/records/DateTime.h"
#include "store/records/Records.h"
#include "views/widgets/SurfaceCard.h"

class QPushButton;

namespace welmora::views {
class StatusPill;
}

namespace welmora::fleet {

// The card "OC, AC i przegląd" of a vehicle's details: a row per date with
// its state, and `edit` in its header; the same rows show each new state of
// the vehicle (`showDates`). It is a stop of the Tab order of its own, which
// reads the three dates, and shows its focus ring when the keyboard brought
// the focus.
class ComplianceCard : public views::SurfaceCard {
    Q_OBJECT

public:
    explicit ComplianceCard(QPushButton* edit);

    void showDates(const store::Vehicle& vehicle, const store::DateTime& now);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    views::StatusPill* pills_[3] = {};
};

}  // namespace welmora::fleet
