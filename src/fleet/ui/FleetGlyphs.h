#pragma once

#include "store/records/Enums.h"
#include "views/theme/Icons.h"

#include <optional>

namespace welmora::fleet {

// The pill icon of a due-date status (none for ok and unset).
std::optional<views::icons::Glyph> complianceGlyph(store::ComplianceStatus status);
// The pill icon of a fleet status.
views::icons::Glyph vehicleStatusGlyph(store::VehicleFleetStatus status);

}  // namespace welmora::fleet
