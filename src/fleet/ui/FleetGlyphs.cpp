/*
 * Maps due-date and fleet statuses to icons with plain switches. They have no default label, so a
 * compiler's switch warning can point out a status added later.
 */
#include "fleet/ui/FleetGlyphs.h"

namespace welmora::fleet {

using views::icons::Glyph;

std::optional<Glyph> complianceGlyph(store::ComplianceStatus status)
{
    switch (status) {
    case store::ComplianceStatus::overdue:
        return Glyph::error;
    case store::ComplianceStatus::soon:
        return Glyph::clock;
    case store::ComplianceStatus::ok:
    case store::ComplianceStatus::unset:
        break;
    }
    return std::nullopt;
}

Glyph vehicleStatusGlyph(store::VehicleFleetStatus status)
{
    switch (status) {
    case store::VehicleFleetStatus::available:
        return Glyph::checkCircle;
    case store::VehicleFleetStatus::issued:
        return Glyph::person;
    case store::VehicleFleetStatus::reserved:
        return Glyph::calendarClock;
    case store::VehicleFleetStatus::service:
        return Glyph::wrench;
    case store::VehicleFleetStatus::unavailable:
        // The lock stands for unavailable and also for a value outside the enum, so a glyph is
        // returned on every path.
        break;
    }
    return Glyph::lock;
}

}  // namespace welmora::fleet
