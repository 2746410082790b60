#pragma once

#include "fleet/core/FleetEvent.h"
#include "store/records/Records.h"

#include <QDate>
#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace welmora::fleet {

using store::CalendarScale;

// ---- Local time ----

// The local date-time of a wall-clock time on a date. A time that the clocks
// skip (02:30 on the day they go forward) is read with the offset in force
// before the change, so it lands as far after the gap as it lay inside it
// (03:30); a time that occurs twice is the first occurrence.
DateTime localDateTime(const QDate& date, int hour = 0, int minute = 0);
QDate localDate(const DateTime& moment);

// Monday 1 to Sunday 7.
bool isWeekend(const DateTime& moment);
bool isSameDay(const DateTime& a, const DateTime& b);
// Midnight of the Monday of the moment's week.
DateTime startOfWeek(const DateTime& moment);

// ---- Ranges ----

struct CalendarColumn {
    DateTime start;
    bool isWeekend = false;
    bool isToday = false;

    bool operator==(const CalendarColumn&) const = default;
};

struct CalendarRange {
    CalendarScale scale = CalendarScale::week;
    DateTime start;  // inclusive
    DateTime end;    // exclusive
    std::vector<CalendarColumn> columns;

    // "marzec 2026", "23 — 29 marca 2026", "poniedziałek, 23 marca 2026".
    QString title() const;
    bool containsNow(const DateTime& now) const;
    // Where now lies, from 0 at the start towards 1 at the end; none outside.
    std::optional<double> nowFraction(const DateTime& now) const;
    qint64 lengthMicros() const { return end.microsSinceEpoch() - start.microsSinceEpoch(); }
};

// The day (one column per hour that really passes between midnight and the
// next midnight: 23 on the day the clocks go forward, 25 on the day they go
// back), the week from Monday (7 day columns) or the calendar month (one
// column per day) of the anchor.
CalendarRange computeCalendarRange(const DateTime& anchor, const DateTime& now,
                                   CalendarScale scale);

// Where an instant lies in the range by the time elapsed since its start:
// 0 at the start, 1 at the end, outside [0, 1] beyond them. The day view's
// columns are all one hour long, so column j of n begins at j / n.
double fractionOf(const CalendarRange& range, const DateTime& instant);
// The instant at `fraction` of the range (clamped to [0, 1]), to the microsecond.
DateTime instantAt(const CalendarRange& range, double fraction);
// The column in which the instant lies (the last one whose start is not after
// it); none before the range's start or from its end on.
std::optional<size_t> columnIndexAt(const CalendarRange& range, const DateTime& instant);
// The head of a day view's column: the hour on the clock at its start, so the
// spring day reads 0 1 3 4 … and the autumn day 0 1 2 2 3 ….
QString hourHeadText(const CalendarColumn& column);

// The anchor `steps` days, weeks or months on (back when negative), at 00:00;
// a month step lands on day 1.
DateTime shiftAnchor(const DateTime& anchor, CalendarScale scale, int steps);
// The anchor after switching to `scale`: day 1 of its month for the month
// view, unchanged otherwise.
DateTime anchorForScale(const DateTime& anchor, CalendarScale scale);

// ---- Filter and search ----

struct CalendarFilter {
    // Empty sets restrict nothing.
    std::set<VehicleFleetStatus> statuses;
    std::set<FleetEventKind> kinds;
    QString query;  // as typed

    bool operator==(const CalendarFilter&) const = default;

    CalendarFilter copyWith(std::optional<std::set<VehicleFleetStatus>> statuses,
                            std::optional<std::set<FleetEventKind>> kinds = std::nullopt,
                            std::optional<QString> query = std::nullopt) const;
    // How many of the three dimensions restrict anything (0 to 3).
    int activeCount() const;
    bool acceptsKind(const FleetEvent& event) const;
};

// The vehicle matches the trimmed, case-blind query by its registration,
// make, model or VIN, or by the title or subtitle of any of its events.
bool matchesCalendarSearch(const CalendarFilter& filter, const store::Vehicle& vehicle,
                           const std::vector<FleetEvent>& events);

// ---- Bars and lanes ----

// A vehicle row is 66 high; one lane's bar 38; two lanes of 25, 4 apart.
constexpr int kCalendarRowHeight = 66;
constexpr int kSingleLaneBarHeight = 38;
constexpr int kTwoLaneBarHeight = 25;
constexpr int kLaneGap = 4;

struct BarGeometry {
    double left = 0;   // fraction of the timeline width
    double width = 0;  // fraction of the timeline width
    bool continuesLeft = false;
    bool continuesRight = false;
    bool openEnded = false;

    bool operator==(const BarGeometry&) const = default;
};

// Where the event's bar lies in the range; none when it lies outside.
std::optional<BarGeometry> computeBarGeometry(const FleetEvent& event, const CalendarRange& range);

struct LanePlacement {
    FleetEvent event;
    BarGeometry geometry;
    int lane = 0;
};

struct LaneLayout {
    std::vector<LanePlacement> placements;
    int laneCount = 1;
    std::vector<FleetEvent> hidden;
};

// Start ascending; at equal starts open-ended first, then the later end.
bool compareLaneOrder(const FleetEvent& a, const FleetEvent& b);
// At most two lanes; an event that finds no free lane is hidden.
LaneLayout layoutLanes(const std::vector<FleetEvent>& events, const CalendarRange& range);
// The top of the first lane in a row: the bars are centred (14 for one lane, 6 for two).
int rowGeometry(int laneCount);
int barHeight(int laneCount);

// The start proposed for a new reservation tapped at `fraction` of the row:
// in the day view the start of the hour (as it really passes, so in the
// repeated hour of the autumn day the second 02:00) under the tap, 08:00 of
// the day otherwise.
DateTime timeAtRowPosition(const CalendarRange& range, double fraction);

// ---- Conflicts ----

struct ConflictList {
    std::vector<FleetEvent> events;  // by start
    bool isEmpty() const { return events.empty(); }
};

// The events of the vehicle (except the one with `excludeId`) that overlap
// [start, end); touching periods do not overlap, and an open end overlaps
// everything after its start.
ConflictList findConflicts(const DateTime& start, const std::optional<DateTime>& end,
                           const QString& vehicleId, const std::optional<QString>& excludeId,
                           const std::vector<FleetEvent>& events);

// ---- Dragging a reservation bar ----

enum class DragMode { move, resizeStart, resizeEnd };

struct DragState {
    std::optional<DragMode> mode;
    double distance = 0;  // logical pixels, negative to the left

    void begin(DragMode m)
    {
        mode = m;
        distance = 0;
    }
    void update(double dx) { distance += dx; }
    void cancel()
    {
        mode.reset();
        distance = 0;
    }
};

// Snapped to the nearest half hour (halves away from zero); from 23:45 on,
// midnight of the next day.
DateTime snapToHalfHour(const DateTime& t);
// `base` moved by the drag distance: to the half hour in the day view, by
// whole days keeping base's time of day otherwise.
DateTime shiftDragTime(const DragState& state, double timelineWidth, const CalendarRange& range,
                       const DateTime& base);

struct RescheduleRequest {
    FleetEvent event;
    DateTime start;
    std::optional<DateTime> end;
};

// Ends the drag (the state goes back to idle) and tells what to ask for:
// none when the times stay as they were.
std::optional<RescheduleRequest> commitDrag(DragState& state, const FleetEvent& event,
                                            double timelineWidth, const CalendarRange& range);

}  // namespace welmora::fleet
