#pragma once

#include "fleet/core/CalendarRules.h"
#include "fleet/core/FleetSnapshot.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace welmora::fleet {

// What the calendar screen decides before it paints: which rows it shows,
// where each bar lies and what it holds, what a pointer hits and how a press
// on a bar becomes a tap or a drag.

// The label column of the calendar is 232 wide, its header row 52 high.
constexpr int kCalendarLabelWidth = 232;
constexpr int kCalendarHeaderHeight = 52;

// ---- Rows ----

struct CalendarRow {
    Vehicle vehicle;
    // The vehicle's events that pass the kind filter, in snapshot order.
    std::vector<FleetEvent> events;
};

// The rows the calendar shows, in snapshot order: the status filter looks at
// the status at `now` from all the vehicle's events, the search at all of
// them; the kind filter only thins out the events of a shown row.
std::vector<CalendarRow> shownCalendarRows(const FleetSnapshot& snapshot,
                                           const CalendarFilter& filter, const DateTime& now);

// The rows [first, last) that a viewport scrolled to `scrollTop` and
// `viewportHeight` high shows, at least partly, of `rowCount` rows.
struct RowSpan {
    int first = 0;
    int last = 0;
    bool operator==(const RowSpan&) const = default;
};
RowSpan visibleRows(int scrollTop, int viewportHeight, int rowCount,
                    int rowHeight = kCalendarRowHeight);

// ---- Status of a row ----

// The calendar's own tones of the statuses: issued info, available success,
// service warning, reserved and unavailable neutral.
store::StatusTone calendarStatusTone(VehicleFleetStatus status);
// The status label, with " — po terminie" when a handover is overdue.
QString vehicleStatusDotText(VehicleFleetStatus status, bool hasOverdue);
// What a screen reader says for the dot: "Status pojazdu: " and the dot's text.
QString vehicleStatusDotAccessibleName(VehicleFleetStatus status, bool hasOverdue);
bool hasOverdueEvent(const std::vector<FleetEvent>& events, const DateTime& now);

// ---- Bars ----

// Which parts of a bar's content fit its size.
struct BarContent {
    bool icon = false;
    bool title = false;
    bool timeLine = false;
    bool arrow = false;
    bool operator==(const BarContent&) const = default;
};
BarContent barContent(double width, double height, bool openEnded);

// The bar's short time text: "10:00 — 14:00", "3.03 10:00 → 5.03 08:00",
// "od 3.03 10:00 — do odwołania" or "termin minął 3.03 10:00".
QString eventBarTimeText(const FleetEvent& event, const DateTime& now);
// The tooltip of a bar: its style's label, the title, the subtitle and the time text.
QStringList eventBarTooltipLines(const FleetEvent& event, const DateTime& now);
// What a screen reader says for a bar: its style's label, the title and the
// time text, joined by ", ".
QString eventBarAccessibleName(const FleetEvent& event, const DateTime& now);
// The tooltip of the "+n" chip.
QString hiddenEventsTooltip(int count);

// One bar of a row in the row's own coordinates (the timeline starts at x 0).
struct BarBox {
    int placement = 0;  // index into the layout's placements
    QRectF rect;
    bool draggable = false;  // a planned reservation
    bool resizable = false;  // a planned reservation with an end
};

// The bars of a row laid out in a timeline `width` wide: left at the
// geometry's left, width between 6 and the timeline, lanes 29 apart from
// the first lane's top.
std::vector<BarBox> barBoxes(const LaneLayout& layout, double width);

// Which part of a row lies under a point, in row coordinates (the label
// column starts at x 0, the timeline at kCalendarLabelWidth).
enum class RowPart { none, statusCell, empty, bar, startHandle, endHandle, hiddenChip };
struct RowHit {
    RowPart part = RowPart::none;
    int bar = -1;         // index into the boxes for bars and handles
    double fraction = 0;  // horizontal fraction of the timeline, clamped to 0..1
    bool operator==(const RowHit&) const = default;
};
// The edge strips of a resizable bar (8 wide) come before the bar; the chip
// before the bars; later bars before earlier ones.
RowHit hitTestRow(const std::vector<BarBox>& boxes, const std::optional<QRectF>& chip,
                  double timelineWidth, const QPointF& point);

// ---- Pressing and dragging a bar ----

// A press on a bar ends as a tap when the pointer never moved further than
// the slop; beyond it, a bar that may move starts its drag (the mode of the
// part pressed) and follows the pointer, the whole way from the press.
class BarGesture {
public:
    enum class Release { nothing, tap, drop };

    // `mode` is what a drag would do; none for a bar that cannot be dragged.
    void press(int bar, std::optional<DragMode> mode, double x);
    // Returns whether the drag state changed.
    bool move(double x, double slop);
    // Ends the gesture. For a drop the drag state stays set until the caller
    // ran commitDrag on state().
    Release release();
    // Abandons the gesture (Escape, a lost pointer): nothing is asked for.
    void cancel();

    bool isPressed() const { return bar_ >= 0; }
    bool isDragging() const { return state_.mode.has_value(); }
    int bar() const { return bar_; }
    DragState& state() { return state_; }
    const DragState& state() const { return state_; }

private:
    int bar_ = -1;
    std::optional<DragMode> pressedMode_;
    double pressX_ = 0;
    DragState state_;
};

// The event a dragged bar shows meanwhile: its start moved in the modes
// move and resizeStart, its end in move and resizeEnd (an open end stays open).
FleetEvent dragPreview(const FleetEvent& event, const DragState& state, double timelineWidth,
                       const CalendarRange& range);

// ---- Side panels and confirmations ----

// What the calendar has selected: a vehicle, or an event with the vehicle
// it belongs to (none when the snapshot has no such vehicle).
struct CalendarSelection {
    std::optional<FleetEvent> event;
    std::optional<Vehicle> vehicle;

    static CalendarSelection ofVehicle(Vehicle vehicle)
    {
        return {std::nullopt, std::move(vehicle)};
    }
    // The event with the vehicle of the snapshot whose id is the event's vehicle id.
    static CalendarSelection ofEvent(FleetEvent event, const std::vector<Vehicle>& vehicles);
    bool isEvent() const { return event.has_value(); }
    std::optional<QString> vehicleId() const;
    std::optional<QString> eventId() const;
};

// The vehicle's events active at now, in the given order.
std::vector<FleetEvent> currentEvents(const std::vector<FleetEvent>& events, const DateTime& now);
// The vehicle's events that start after now, earliest first, at most `limit`.
std::vector<FleetEvent> upcomingEvents(const std::vector<FleetEvent>& events, const DateTime& now,
                                       int limit = 5);
// "3.03, 10:00 → 5.03, 08:00" or "3.03, 10:00 — do odwołania".
QString panelRangeText(const FleetEvent& event);
// The tone of an event's pill: danger when overdue, else by kind.
store::StatusTone eventPillTone(const FleetEvent& event, const DateTime& now);
// 08:00 of the day after now, the start proposed for "Zarezerwuj to auto".
DateTime nextMorning(const DateTime& now);
// A term of the reschedule confirmation in "d MMMM yyyy, HH:mm".
QString termText(const DateTime& start, const std::optional<DateTime>& end);
QString cancelReservationText(const QString& title);

}  // namespace welmora::fleet
