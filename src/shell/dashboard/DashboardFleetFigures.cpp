// The fleet's figures of the dashboard (declared in DashboardFigures.h): the
// status counts, the ring's segments, the fleet tiles and the reservations ahead.
#include "shell/dashboard/DashboardFigures.h"

#include "views/theme/ThemeColors.h"
#include "views/widgets/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace welmora::shell {

namespace c = views::theme::colors;
using fleet::FleetEvent;
using store::ReturnDue;
using store::VehicleFleetStatus;

bool isEventOfVehicle(const FleetEvent& event, const QString& vehicleId)
{
    return event.vehicleId == vehicleId;
}

// The counts add up to the number of vehicles in the snapshot: each vehicle gets one status, and
// events of a vehicle that is not in the list count for nothing.
StatusCounts statusCounts(const fleet::FleetSnapshot& snapshot, const DateTime& now)
{
    // Only events active now can count for a status; one pass over the
    // events picks them out and groups them by vehicle, in snapshot order.
    QHash<QString, std::vector<FleetEvent>> activeByVehicle;
    // Grouping first avoids a search through all the events for each vehicle. The groups hold
    // copies, so the snapshot is left untouched.
    for (const FleetEvent& event : snapshot.events) {
        if (event.isActiveAt(now)) {
            activeByVehicle[event.vehicleId].push_back(event);
        }
    }
    StatusCounts counts{};
    static const std::vector<FleetEvent> none;
    for (const store::Vehicle& vehicle : snapshot.vehicles) {
        const auto it = activeByVehicle.constFind(vehicle.id());
        // A vehicle without active events is still counted, with an empty list. Both branches are
        // existing const vectors, so the reference binds without a copy.
        const std::vector<FleetEvent>& events = it == activeByVehicle.cend() ? none : *it;
        std::vector<FleetEvent> own;
        std::copy_if(events.begin(), events.end(), std::back_inserter(own),
                     [&](const FleetEvent& e) { return isEventOfVehicle(e, vehicle.id()); });
        // The status serves as the index, so its values must stay within 0 to kFleetStatusCount -
        // 1.
        ++counts[static_cast<size_t>(fleet::vehicleFleetStatusAt(own, now))];
    }
    return counts;
}

int countOf(const StatusCounts& counts, VehicleFleetStatus status)
{
    return counts[static_cast<size_t>(status)];
}

int totalOf(const StatusCounts& counts)
{
    int total = 0;
    for (int n : counts) {
        total += n;
    }
    return total;
}

int roundHalfAway(double x)
{
    // std::round takes halves away from zero whatever the floating-point rounding mode: 2.5 gives
    // 3 and -2.5 gives -3.
    return static_cast<int>(std::round(x));
}

std::optional<int> utilisationPercent(const StatusCounts& counts)
{
    const int inUse = countOf(counts, VehicleFleetStatus::issued) +
                      countOf(counts, VehicleFleetStatus::reserved) +
                      countOf(counts, VehicleFleetStatus::service);
    // Unavailable cars leave the base, while available ones stay in it. With 4 available, 3
    // issued, 1 reserved, 1 in service and 1 unavailable, 5 of 9 are in use, which gives 56.
    const int base = totalOf(counts) - countOf(counts, VehicleFleetStatus::unavailable);
    if (base <= 0) {
        return std::nullopt;
    }
    return roundHalfAway(inUse * 100.0 / base);
}

int sharePercent(int count, int total)
{
    // Each share is rounded alone, so the shares of one fleet need not add up to 100: three
    // statuses with one car each give 33, 33 and 33.
    return total > 0 ? roundHalfAway(count * 100.0 / total) : 0;
}

const FleetStatusStyle& fleetStatusStyle(VehicleFleetStatus status)
{
    // The rows must follow the declaration order of VehicleFleetStatus, since the status picks its
    // row by position. The array is static, so the returned reference stays valid after the call.
    static const FleetStatusStyle styles[kFleetStatusCount] = {
        {QStringLiteral("Dostępny"), c::success},         {QStringLiteral("U klienta"), c::accent},
        {QStringLiteral("Zarezerwowany"), c::accentBlue}, {QStringLiteral("Serwis"), c::warning},
        {QStringLiteral("Niedostępny"), c::error},
    };
    return styles[static_cast<size_t>(status)];
}

std::vector<DonutSegment> donutSegments(const StatusCounts& counts)
{
    std::vector<DonutSegment> segments;
    const int total = totalOf(counts);
    for (int i = 0; i < kFleetStatusCount; ++i) {
        if (counts[static_cast<size_t>(i)] > 0) {
            // A count above zero means the total is above zero too, so the division needs no
            // guard. An empty fleet gives no segments.
            segments.push_back({double(counts[static_cast<size_t>(i)]) / total,
                                fleetStatusStyle(static_cast<VehicleFleetStatus>(i)).colour});
        }
    }
    return segments;
}

std::vector<DonutArc> donutArcs(const std::vector<DonutSegment>& segments, double progress)
{
    std::vector<DonutArc> arcs;
    double start = 0;
    for (const DonutSegment& segment : segments) {
        const double full = 2 * std::numbers::pi * segment.share;
        // Only a ring of two or more segments has gaps; a lone segment closes the full circle. Two
        // halves at full progress sweep 3.0916 each, out of 3.1416.
        const double drawn = (segments.size() >= 2 ? full - kDonutGap : full) * progress;
        // A segment narrower than the gap comes out negative here: a share of 0.005 is 0.0314 less
        // 0.05. It is not drawn, but it still takes its place in the ring.
        if (drawn > 0.001) {
            arcs.push_back({start, drawn, segment.colour});
        }
        // The start moves on by the full angle and not the drawn one, so each arc keeps its place
        // while `progress` grows, and the gap falls at its end.
        start += full;
    }
    return arcs;
}

UpcomingReservations upcomingReservations(const fleet::FleetSnapshot& snapshot, const DateTime& now)
{
    UpcomingReservations result;
    for (const FleetEvent& event : snapshot.events) {
        // Strictly later than now: a reservation that starts at this very instant is no longer
        // ahead.
        if (event.kind == store::FleetEventKind::reservation && event.start.isAfter(now)) {
            result.shown.push_back(event);
        }
    }
    std::stable_sort(result.shown.begin(), result.shown.end(), fleet::compareByStart);
    // Taken before the list is cut, so that the page can tell how many there are: with 8
    // reservations, 5 are shown and the total is 8. The sort must also come first, or the cut
    // would keep the wrong five.
    result.total = static_cast<int>(result.shown.size());
    if (result.shown.size() > 5) {
        result.shown.resize(5);
    }
    return result;
}

FleetTileFigures fleetTileFigures(const fleet::FleetSnapshot* snapshot,
                                  const std::vector<Protocol>& openHandovers, bool ready,
                                  const DateTime& now)
{
    FleetTileFigures figures;
    // Pointers into openHandovers, used only within this call. They keep the order of that list.
    std::vector<const Protocol*> overdue;
    for (const Protocol& handover : openHandovers) {
        if (views::returnDueOf(handover.expectedReturnAt(), now) == ReturnDue::overdue) {
            overdue.push_back(&handover);
        }
    }
    figures.anyPending = !openHandovers.empty();
    figures.anyOverdue = !overdue.empty();
    // The first handover is announced as the most urgent, so the caller must pass the list with
    // the most urgent return first. The overdue caption relies on the same order.
    figures.pendingCaption =
        figures.anyPending
            ? QStringLiteral("Najpilniej: ") +
                  views::describeReturnDue(openHandovers.front().expectedReturnAt(), now).toLower()
            : QStringLiteral("Nic nie czeka");
    figures.overdueCaption =
        figures.anyOverdue ? views::describeReturnDue(overdue.front()->expectedReturnAt(), now)
                           : QStringLiteral("Brak przetrzymanych aut");
    // The captions and flags above are filled in even when this is skipped; only the four numbers
    // stay empty. Pending counts every open handover, the overdue ones included.
    if (ready && snapshot) {
        const StatusCounts counts = statusCounts(*snapshot, now);
        figures.available = countOf(counts, VehicleFleetStatus::available);
        figures.issued = countOf(counts, VehicleFleetStatus::issued);
        figures.pending = static_cast<int>(openHandovers.size());
        figures.overdue = static_cast<int>(overdue.size());
    }
    return figures;
}

}  // namespace welmora::shell
