#pragma once

#include "store/records/Records.h"

class QWidget;

namespace welmora::services {
class AppServices;
}

namespace welmora::fleet {

struct ComplianceAlert;

// One tile of the strip "Wymaga uwagi": the vehicle's plate and the date's
// label, and how far it is due in the alert's colour; a tap opens the
// vehicle's details over `page`.
QWidget* alertTile(services::AppServices& services, const ComplianceAlert& alert,
                   const store::DateTime& now, QWidget* page);

}  // namespace welmora::fleet
