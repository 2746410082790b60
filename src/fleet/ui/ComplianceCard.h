#pragma once

#include "store/records/DateTime.h"
#include "store/records/Records.h"
#include "views/widgets/SurfaceCard.h"

class QPushButton;

namespace welmora::fleet {

// The card "OC, AC i przegląd" of a vehicle's details: a row per date with
// its state at `now`, and `edit` in its header. It is a stop of the Tab
// order of its own, which reads the three dates, and shows its focus ring
// when the keyboard brought the focus.
class ComplianceCard : public views::SurfaceCard {
    Q_OBJECT

public:
    ComplianceCard(const store::Vehicle& vehicle, const store::DateTime& now, QPushButton* edit);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace welmora::fleet
