#pragma once

#include "fleet/core/FleetEvent.h"
#include "fleet/core/FleetSnapshot.h"
#include "store/records/DateTime.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QColor>
#include <QDate>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The figures of the dashboard, worked out from the records and the time of
// the build. Every day count here is a count of calendar days, so a day on
// which the clocks change counts as one day like any other.
namespace welmora::shell {

using store::DateTime;
using store::Protocol;

// --- Header and onboarding -------------------------------------------------

// "Nocna zmiana" (0-4), "Dzień dobry" (5-17), "Dobry wieczór" (18-23).
QString greetingFor(int hour);
// The weekday, the day and the month in Polish: "sobota, 14 marca".
QString headerDateText(const QDate& date);

// What the page shows that changes with the time alone: the day, the
// greeting, each open handover's return state and which calendar events
// have begun or ended at `now`. The page refreshes its panels when this
// differs from the value of the last minute.
QString dashboardTimeState(const store::DateTime& now,
                           const std::vector<store::Protocol>& openHandovers,
                           const std::vector<fleet::FleetEvent>& events);
// The milliseconds from `now` to the next minute boundary, at least 1.
int msToNextMinute(const store::DateTime& now);
// "… pojazdów w bazie" without a count; "1 pojazd w bazie", "2 pojazdy w bazie",
// "5 pojazdów w bazie"; the same for clients.
QString vehicleChipText(std::optional<qint64> count);
QString clientChipText(std::optional<qint64> count);

// --- Month figures -----------------------------------------------------------

struct MonthKpis {
    int thisMonth = 0;
    int previousMonth = 0;
    int drafts = 0;

    bool operator==(const MonthKpis&) const = default;
};

// Protocols created in now's calendar month and in the month before it, and
// the drafts among all of them.
MonthKpis monthKpis(const std::vector<Protocol>& protocols, const DateTime& now);

enum class Trend { none, up, down };

struct KpiDelta {
    QString text;
    Trend trend = Trend::none;

    bool operator==(const KpiDelta&) const = default;
};

// "bez zmian vs poprzedni miesiąc", "+3 vs poprzedni miesiąc", "-2 vs poprzedni miesiąc".
KpiDelta monthDelta(int thisMonth, int previousMonth);

// --- Attention list ------------------------------------------------------------

enum class AttentionKind { overdueReturn, returnSoon, draft };

struct AttentionEntry {
    AttentionKind kind;
    Protocol protocol;
    int priority;
};

// Overdue returns, returns due soon or without a date, then drafts newest
// first; the open handovers keep their given order within a kind.
std::vector<AttentionEntry> attentionEntries(const std::vector<Protocol>& openHandovers,
                                             const std::vector<Protocol>& protocols,
                                             const DateTime& now);
// One kind's count: "1 przeterminowany", "2 zwroty wkrótce", "5 szkiców".
QString attentionCountText(AttentionKind kind, int count);
// "1 przeterminowany · 2 zwroty wkrótce · 5 szkiców"; empty without entries.
QString attentionSummary(const std::vector<AttentionEntry>& entries);

// The word under the fleet donut's total: "pojazd", "pojazdy" or "pojazdów".
QString fleetDonutCaption(int total);

// --- Activity chart ------------------------------------------------------------

inline constexpr int kChartDays = 14;
using DailyCounts = std::array<int, kChartDays>;

// The first day of the chart: 13 calendar days before now's date.
QDate chartFirstDay(const DateTime& now);
// How many protocols were created on each of the 14 days ending today,
// oldest first; protocols of other days are not counted.
DailyCounts dailyCounts(const std::vector<Protocol>& protocols, const DateTime& now);
int sumCounts(const DailyCounts& counts);

// One day of the painted chart: a bar (counter above 0) or a dot.
struct ChartSlot {
    bool bar = false;
    // The bar, standing on the bottom edge; empty for a dot.
    QRectF rect;
    // The dot's centre, or the middle of the bar's top edge.
    QPointF point;
    bool today = false;
};

inline constexpr qreal kChartDotRadius = 1.6;
inline constexpr qreal kChartTopShare = 0.86;

std::vector<ChartSlot> chartSlots(const DailyCounts& counts, qreal width, qreal height,
                                  qreal progress);

// --- Fleet ---------------------------------------------------------------------

inline constexpr int kFleetStatusCount = 5;
// Vehicles per VehicleFleetStatus, in its declaration order.
using StatusCounts = std::array<int, kFleetStatusCount>;

bool isEventOfVehicle(const fleet::FleetEvent& event, const QString& vehicleId);
// The status of every vehicle of the snapshot at `now`, counted.
StatusCounts statusCounts(const fleet::FleetSnapshot& snapshot, const DateTime& now);
int countOf(const StatusCounts& counts, store::VehicleFleetStatus status);
int totalOf(const StatusCounts& counts);

// x rounded to the nearest whole number, halves away from zero.
int roundHalfAway(double x);
// Cars in use (issued, reserved, service) of those not unavailable, in whole
// percent; none when every car is unavailable or there is none.
std::optional<int> utilisationPercent(const StatusCounts& counts);
// count of total in whole percent (0 when total is 0).
int sharePercent(int count, int total);

struct FleetStatusStyle {
    QString label;
    QColor colour;
};
const FleetStatusStyle& fleetStatusStyle(store::VehicleFleetStatus status);

struct DonutSegment {
    double share;
    QColor colour;

    bool operator==(const DonutSegment&) const = default;
};
// One segment per status with cars, in the status order.
std::vector<DonutSegment> donutSegments(const StatusCounts& counts);

// One arc as painted: clockwise from 12 o'clock, in radians.
struct DonutArc {
    double start;
    double sweep;
    QColor colour;
};
inline constexpr double kDonutGap = 0.05;
// The arcs drawn at `progress`; a segment whose drawn sweep is 0.001 or less is left out.
std::vector<DonutArc> donutArcs(const std::vector<DonutSegment>& segments, double progress);

struct UpcomingReservations {
    // At most five, earliest first.
    std::vector<fleet::FleetEvent> shown;
    int total = 0;
};
// Planned reservations (not service or blocked periods) that start after now.
UpcomingReservations upcomingReservations(const fleet::FleetSnapshot& snapshot,
                                          const DateTime& now);

// The four figures of the fleet strip. Values are none while not ready.
struct FleetTileFigures {
    std::optional<int> available;
    std::optional<int> issued;
    std::optional<int> pending;
    std::optional<int> overdue;
    QString pendingCaption;
    QString overdueCaption;
    bool anyPending = false;
    bool anyOverdue = false;
};
// `snapshot` none: no snapshot yet or an error; `ready` also needs the open handovers.
FleetTileFigures fleetTileFigures(const fleet::FleetSnapshot* snapshot,
                                  const std::vector<Protocol>& openHandovers, bool ready,
                                  const DateTime& now);

// --- Recent activity -----------------------------------------------------------

// "Dziś, 09:05", "Wczoraj, 23:59", "07.03, 09:05".
QString formatActivityTime(const DateTime& moment, const DateTime& now);

// --- Layout --------------------------------------------------------------------

// Whether the two panels of the columns (and the quick actions) stand in one row.
bool isWideRow(qreal width);
inline constexpr qreal kWideRowWidth = 760;
inline constexpr qreal kFleetTilesOneRowWidth = 640;
inline constexpr qreal kFleetPanelSideBySideWidth = 300;

}  // namespace welmora::shell
