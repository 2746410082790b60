/*
 * Rates a vehicle's due dates against a given moment and turns them into a status, a text, a tone
 * and a sorted list of alerts. The status compares exact moments before it counts days, while the
 * text goes by calendar days alone. The two therefore differ on the last day: at 10:00 the status
 * is overdue and the text still calls it the last day.
 */
#include "fleet/core/Compliance.h"

#include "fleet/core/FleetDates.h"

#include <algorithm>

namespace welmora::fleet {

namespace {
// Shared by the status and the text: 30 days left is still soon and counted in days, 31 is ok and
// shown as a date.
constexpr qint64 kSoonDays = 30;
}

ComplianceStatus complianceStatusOf(const std::optional<store::DateTime>& due,
                                    const store::DateTime& now)
{
    if (!due) {
        return ComplianceStatus::unset;
    }
    // Has to precede the day count: later on the due day daysBetween gives 0, which would come out
    // as soon.
    if (now.isAfter(*due)) {
        return ComplianceStatus::overdue;
    }
    return daysBetween(*due, now) > kSoonDays ? ComplianceStatus::ok : ComplianceStatus::soon;
}

QString complianceText(const std::optional<store::DateTime>& due, const store::DateTime& now)
{
    if (!due) {
        return QStringLiteral("Termin nieustalony");
    }
    const qint64 days = daysBetween(*due, now);
    if (days == 0) {
        return QStringLiteral("Dziś ostatni dzień");
    }
    if (days == 1) {
        return QStringLiteral("Ważne do jutra");
    }
    if (days == -1) {
        return QStringLiteral("Dzień po terminie");
    }
    // The count is negated for the text: -5 gives "5 dni po terminie".
    if (days < -1) {
        return formatDayCount(-days) + QStringLiteral(" po terminie");
    }
    if (days > kSoonDays) {
        return QStringLiteral("Ważne do ") + formatShortDate(*due);
    }
    return QStringLiteral("Ważne jeszcze ") + formatDayCount(days);
}

store::StatusTone complianceTone(ComplianceStatus status)
{
    switch (status) {
    case ComplianceStatus::ok:
        return store::StatusTone::success;
    case ComplianceStatus::soon:
        return store::StatusTone::warning;
    case ComplianceStatus::overdue:
        return store::StatusTone::danger;
    case ComplianceStatus::unset:
        break;
    }
    return store::StatusTone::neutral;
}

std::vector<ComplianceAlert> complianceAlerts(const std::vector<store::Vehicle>& vehicles,
                                              const store::DateTime& now)
{
    std::vector<ComplianceAlert> alerts;
    for (const store::Vehicle& v : vehicles) {
        const std::pair<QString, std::optional<store::DateTime>> dates[] = {
            {QStringLiteral("OC"), v.ocExpiresAt()},
            {QStringLiteral("AC"), v.acExpiresAt()},
            {QStringLiteral("Przegląd techniczny"), v.inspectionExpiresAt()},
        };
        for (const auto& [label, due] : dates) {
            const ComplianceStatus status = complianceStatusOf(due, now);
            // An unset date does not pass this test, so `due` holds a value where it is
            // dereferenced.
            if (status == ComplianceStatus::soon || status == ComplianceStatus::overdue) {
                alerts.push_back({v, label, *due, status});
            }
        }
    }
    // Stable, so alerts equal in status and due date keep the order of the vehicles, and within a
    // vehicle OC, AC, inspection.
    std::stable_sort(alerts.begin(), alerts.end(), compareComplianceAlerts);
    return alerts;
}

bool compareComplianceAlerts(const ComplianceAlert& a, const ComplianceAlert& b)
{
    // Relies on the list holding only soon and overdue: when the statuses differ, one of them is
    // overdue and goes first.
    if (a.status != b.status) {
        return a.status == ComplianceStatus::overdue;
    }
    return a.dueDate.isBefore(b.dueDate);
}

}  // namespace welmora::fleet
