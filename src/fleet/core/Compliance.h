#pragma once

#include "store/records/DateTime.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QString>

#include <optional>
#include <vector>

namespace welmora::fleet {

using store::ComplianceStatus;

// How a due date (OC, AC, inspection) stands at `now`. Due dates are stored
// as the midnight that begins the last valid day, so on that day the date is
// already past: overdue, with the text "Dziś ostatni dzień".
ComplianceStatus complianceStatusOf(const std::optional<store::DateTime>& due,
                                    const store::DateTime& now);
QString complianceText(const std::optional<store::DateTime>& due, const store::DateTime& now);
store::StatusTone complianceTone(ComplianceStatus status);

// A due date that needs attention on the vehicles page.
struct ComplianceAlert {
    store::Vehicle vehicle;
    QString label;  // "OC", "AC" or "Przegląd techniczny"
    store::DateTime dueDate;
    ComplianceStatus status;  // soon or overdue
};

// Every soon or overdue date of the vehicles: overdue first, then by due date.
std::vector<ComplianceAlert> complianceAlerts(const std::vector<store::Vehicle>& vehicles,
                                              const store::DateTime& now);
bool compareComplianceAlerts(const ComplianceAlert& a, const ComplianceAlert& b);

}  // namespace welmora::fleet
