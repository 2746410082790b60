/*
 * Decides what the calendar shows and what a pointer does to it, as plain functions that get `now`
 * passed in and never read the clock. Data runs from the snapshot through the filter to rows, then
 * from a row's LaneLayout to pixel boxes. hitTestRow reads those same boxes back, so a hit's bar
 * index is an index into them. BarGesture holds the only state that changes between calls, in the
 * order press, move, release. A drop leaves its drag state set for commitDrag, while dragPreview
 * only reads it.
 */
#include "fleet/core/CalendarScreenRules.h"

#include "fleet/core/VehicleRules.h"
#include "store/records/PolishPlural.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace welmora::fleet {

namespace {

// Keeps short events visible: in a week 700 wide, one hour is 1/168 of the width, about 4.2, and
// is drawn 6 wide.
constexpr double kMinimumBarPixels = 6;
constexpr double kHandleWidth = 8;
constexpr int kLaneStep = kTwoLaneBarHeight + kLaneGap;

// A fixed locale, so month and day formatting does not follow the system's language; built once,
// on the first call.
const QLocale& polish()
{
    static const QLocale locale(QLocale::Polish, QLocale::Poland);
    return locale;
}

// Converts to local time before formatting, because the text has to show the hour on the user's
// clock.
QString formatLocal(const DateTime& moment, const QString& pattern)
{
    return polish().toString(moment.toLocal().toQDateTime(), pattern);
}

}  // namespace

// ---- Rows ----

std::vector<CalendarRow> shownCalendarRows(const FleetSnapshot& snapshot,
                                           const CalendarFilter& filter, const DateTime& now)
{
    // Grouping once avoids scanning every event for each vehicle and keeps snapshot order inside a
    // group. Events whose vehicle id is not in the snapshot end up in no row.
    QHash<QString, std::vector<FleetEvent>> byVehicle;
    for (const FleetEvent& event : snapshot.events) {
        byVehicle[event.vehicleId].push_back(event);
    }
    // Lets `group` be a reference for vehicles without events too, so no list is copied.
    static const std::vector<FleetEvent> none;
    std::vector<CalendarRow> rows;
    for (const Vehicle& vehicle : snapshot.vehicles) {
        const auto found = byVehicle.constFind(vehicle.id());
        const std::vector<FleetEvent>& group = found == byVehicle.cend() ? none : *found;
        // Judged on the unthinned group: hiding a kind of event must not change a vehicle's
        // status.
        if (!filter.statuses.empty() &&
            !filter.statuses.contains(vehicleFleetStatusAt(group, now))) {
            continue;
        }
        if (!matchesCalendarSearch(filter, vehicle, group)) {
            continue;
        }
        // The row is added even if no event passes the kind filter, so a vehicle can appear with
        // an empty timeline.
        CalendarRow row{vehicle, {}};
        for (const FleetEvent& event : group) {
            if (filter.acceptsKind(event)) {
                row.events.push_back(event);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

RowSpan visibleRows(int scrollTop, int viewportHeight, int rowCount, int rowHeight)
{
    if (rowCount <= 0 || viewportHeight <= 0 || rowHeight <= 0) {
        return {};
    }
    const int top = std::max(0, scrollTop);
    // Uses the unclamped scrollTop, so scrolling above the first row shortens the visible part:
    // -20 with a viewport of 100 leaves 0 to 80.
    const int bottom = scrollTop + viewportHeight;  // exclusive
    if (bottom <= top) {
        return {};
    }
    const int first = std::min(rowCount, top / rowHeight);
    // Rounds up so that a partly visible last row counts. With rows of 66, scrollTop 100 and
    // viewport 200, first is 1 and last is 365 / 66 = 5, giving rows 1 to 4. Past the end both
    // values stop at rowCount and the span is empty.
    const int last = std::min(rowCount, (bottom + rowHeight - 1) / rowHeight);
    return {first, std::max(first, last)};
}

// ---- Status of a row ----

store::StatusTone calendarStatusTone(VehicleFleetStatus status)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a status is added.
    switch (status) {
    case VehicleFleetStatus::available:
        return store::StatusTone::success;
    case VehicleFleetStatus::issued:
        return store::StatusTone::info;
    case VehicleFleetStatus::service:
        return store::StatusTone::warning;
    case VehicleFleetStatus::reserved:
    case VehicleFleetStatus::unavailable:
        break;
    }
    return store::StatusTone::neutral;
}

QString vehicleStatusDotText(VehicleFleetStatus status, bool hasOverdue)
{
    QString text = vehicleStatusLabel(status);
    if (hasOverdue) {
        text += QStringLiteral(" — po terminie");
    }
    return text;
}

QString vehicleStatusDotAccessibleName(VehicleFleetStatus status, bool hasOverdue)
{
    return QStringLiteral("Status pojazdu: ") + vehicleStatusDotText(status, hasOverdue);
}

bool hasOverdueEvent(const std::vector<FleetEvent>& events, const DateTime& now)
{
    return std::any_of(events.begin(), events.end(),
                       [&now](const FleetEvent& e) { return e.isOverdue(now); });
}

// ---- Bars ----

BarContent barContent(double width, double height, bool openEnded)
{
    BarContent content;
    content.icon = width >= 30;
    content.title = width >= 74;
    // The height test separates the lane layouts: a single lane's bar (38) has room for a second
    // line, a two-lane bar (25) does not, however wide it is.
    content.timeLine = width >= 168 && height >= 30;
    content.arrow = openEnded && width >= 46;
    return content;
}

QString eventBarTimeText(const FleetEvent& event, const DateTime& now)
{
    const QString dayAndTime = QStringLiteral("d.MM HH:mm");
    if (!event.end) {
        // Being overdue matters only for an open end, and the expected return must be present
        // before it is dereferenced; without it the text falls back to the start.
        if (event.isOverdue(now) && event.expectedReturnAt) {
            return QStringLiteral("termin minął ") +
                   formatLocal(*event.expectedReturnAt, dayAndTime);
        }
        return QStringLiteral("od ") + formatLocal(event.start, dayAndTime) +
               QStringLiteral(" — do odwołania");
    }
    // Dates are dropped only when start and end share a day; otherwise both ends carry theirs.
    if (isSameDay(event.start, *event.end)) {
        return formatLocal(event.start, QStringLiteral("HH:mm")) + QStringLiteral(" — ") +
               formatLocal(*event.end, QStringLiteral("HH:mm"));
    }
    return formatLocal(event.start, dayAndTime) + QStringLiteral(" → ") +
           formatLocal(*event.end, dayAndTime);
}

QStringList eventBarTooltipLines(const FleetEvent& event, const DateTime& now)
{
    QStringList lines{event.style(now).label, event.title};
    if (event.subtitle) {
        lines << *event.subtitle;
    }
    lines << eventBarTimeText(event, now);
    return lines;
}

QString eventBarAccessibleName(const FleetEvent& event, const DateTime& now)
{
    return event.style(now).label + QStringLiteral(", ") + event.title + QStringLiteral(", ") +
           eventBarTimeText(event, now);
}

QString hiddenEventsTooltip(int count)
{
    // The three forms serve one, few and many: 1 zdarzenie, 2 zdarzenia, 5 zdarzeń.
    return QStringLiteral("Jeszcze ") + QString::number(count) + QLatin1Char(' ') +
           store::polishPlural(count, QStringLiteral("zdarzenie"), QStringLiteral("zdarzenia"),
                               QStringLiteral("zdarzeń")) +
           QStringLiteral(" w tym terminie — przełącz na widok dnia, żeby je zobaczyć");
}

std::vector<BarBox> barBoxes(const LaneLayout& layout, double width)
{
    std::vector<BarBox> boxes;
    const double height = barHeight(layout.laneCount);
    const double firstTop = rowGeometry(layout.laneCount);
    for (size_t i = 0; i < layout.placements.size(); ++i) {
        const LanePlacement& placement = layout.placements[i];
        const double left = placement.geometry.left * width;
        // The timeline's width is applied last, so it wins over the minimum when the timeline is
        // narrower than 6.
        const double barWidth =
            std::min(width, std::max(kMinimumBarPixels, placement.geometry.width * width));
        const bool reservation = placement.event.origin == FleetEventOrigin::reservation;
        // Boxes keep the order of the placements, so box i belongs to placement i. In a two-lane
        // row the second lane starts at 6 + 29 = 35 and ends at 60, inside the row's 66.
        boxes.push_back({int(i),
                         QRectF(left, firstTop + placement.lane * kLaneStep, barWidth, height),
                         reservation, reservation && placement.event.end.has_value()});
    }
    return boxes;
}

RowHit hitTestRow(const std::vector<BarBox>& boxes, const std::optional<QRectF>& chip,
                  double timelineWidth, const QPointF& point)
{
    // The bounds are half-open: y 66 already belongs to the next row.
    if (point.y() < 0 || point.y() >= kCalendarRowHeight || point.x() < 0) {
        return {};
    }
    if (point.x() < kCalendarLabelWidth) {
        return {RowPart::statusCell, -1, 0};
    }
    // Also keeps a zero width from reaching the division below.
    if (timelineWidth <= 0 || point.x() >= kCalendarLabelWidth + timelineWidth) {
        return {};
    }
    // Boxes and chip are measured from the timeline's left edge, so the label column is subtracted
    // before testing them.
    const QPointF local(point.x() - kCalendarLabelWidth, point.y());
    const double fraction = std::clamp(local.x() / timelineWidth, 0.0, 1.0);
    if (chip && chip->contains(local)) {
        return {RowPart::hiddenChip, -1, fraction};
    }
    for (int i = int(boxes.size()) - 1; i >= 0; --i) {
        const BarBox& box = boxes[size_t(i)];
        if (!box.rect.contains(local)) {
            continue;
        }
        if (box.resizable) {
            // The start strip is tested first, so it wins where the strips overlap. A bar 10 wide
            // gives 8 to the start and the rest to the end; a resizable bar needs more than 16 to
            // have a middle that hits as the bar itself.
            if (local.x() < box.rect.left() + kHandleWidth) {
                return {RowPart::startHandle, i, fraction};
            }
            if (local.x() >= box.rect.right() - kHandleWidth) {
                return {RowPart::endHandle, i, fraction};
            }
        }
        return {RowPart::bar, i, fraction};
    }
    return {RowPart::empty, -1, fraction};
}

// ---- Pressing and dragging a bar ----

void BarGesture::press(int bar, std::optional<DragMode> mode, double x)
{
    bar_ = bar;
    pressedMode_ = mode;
    pressX_ = x;
    // A drop leaves its drag state set, so a new press has to clear it or it would begin as a
    // drag.
    state_.cancel();
}

// Measures from the press, not from the last move, so rounding or skipped moves cannot accumulate.
// Pressed at 100 with slop 4: 103 does nothing, 110 starts the drag with distance 10, and going
// back to 102 gives distance 2, because the slop is no longer tested once a mode is set.
bool BarGesture::move(double x, double slop)
{
    if (bar_ < 0) {
        return false;
    }
    const double delta = x - pressX_;
    if (!state_.mode) {
        // Without a pressed mode no drag ever starts, so the release is a tap however far the
        // pointer went.
        if (!pressedMode_ || std::abs(delta) <= slop) {
            return false;
        }
        state_.begin(*pressedMode_);
    }
    if (delta == state_.distance) {
        return false;
    }
    // DragState adds up steps, so it is given the difference that brings its distance to delta.
    state_.update(delta - state_.distance);
    return true;
}

BarGesture::Release BarGesture::release()
{
    if (bar_ < 0) {
        return Release::nothing;
    }
    // From here bar() returns -1, so a caller that needs the bar must read it before releasing. A
    // second release returns nothing.
    bar_ = -1;
    return state_.mode ? Release::drop : Release::tap;
}

void BarGesture::cancel()
{
    bar_ = -1;
    pressedMode_.reset();
    // Unlike release, this drops the drag state as well, leaving nothing to commit.
    state_.cancel();
}

FleetEvent dragPreview(const FleetEvent& event, const DragState& state, double timelineWidth,
                       const CalendarRange& range)
{
    if (!state.mode) {
        return event;
    }
    // A time left empty marks a side that the drag does not move; the original event is not
    // altered, so this can run on every pointer move.
    std::optional<DateTime> start;
    std::optional<DateTime> end;
    if (*state.mode != DragMode::resizeEnd) {
        start = shiftDragTime(state, timelineWidth, range, event.start);
    }
    if (*state.mode != DragMode::resizeStart && event.end) {
        end = shiftDragTime(state, timelineWidth, range, *event.end);
    }
    return event.copyWithTimes(start, end);
}

// ---- Side panels and confirmations ----

CalendarSelection CalendarSelection::ofEvent(FleetEvent event, const std::vector<Vehicle>& vehicles)
{
    CalendarSelection selection{std::move(event), std::nullopt};
    // Looks up the id through `selection.event`, since the parameter has already been moved from.
    const auto found = std::find_if(vehicles.begin(), vehicles.end(), [&](const Vehicle& v) {
        return v.id() == selection.event->vehicleId;
    });
    if (found != vehicles.end()) {
        selection.vehicle = *found;
    }
    return selection;
}

std::optional<QString> CalendarSelection::vehicleId() const
{
    // Comes from the vehicle, not from the event's own vehicle id, so an event whose vehicle was
    // not found yields none.
    return vehicle ? std::optional<QString>(vehicle->id()) : std::nullopt;
}

std::optional<QString> CalendarSelection::eventId() const
{
    return event ? std::optional<QString>(event->id) : std::nullopt;
}

std::vector<FleetEvent> currentEvents(const std::vector<FleetEvent>& events, const DateTime& now)
{
    std::vector<FleetEvent> current;
    std::copy_if(events.begin(), events.end(), std::back_inserter(current),
                 [&now](const FleetEvent& e) { return e.isActiveAt(now); });
    return current;
}

std::vector<FleetEvent> upcomingEvents(const std::vector<FleetEvent>& events, const DateTime& now,
                                       int limit)
{
    std::vector<FleetEvent> upcoming;
    // Strictly after: an event starting exactly at `now` is not upcoming.
    std::copy_if(events.begin(), events.end(), std::back_inserter(upcoming),
                 [&now](const FleetEvent& e) { return e.start.isAfter(now); });
    // Sorts before cutting, so the earliest remain; equal starts keep their given order.
    std::stable_sort(upcoming.begin(), upcoming.end(), compareByStart);
    if (int(upcoming.size()) > limit) {
        // A negative limit becomes 0; converted directly to size_t it would be a huge size.
        upcoming.resize(size_t(std::max(0, limit)));
    }
    return upcoming;
}

// Unlike the bar's text, this repeats the date even within one day and does not mention an overdue
// return.
QString panelRangeText(const FleetEvent& event)
{
    const QString pattern = QStringLiteral("d.MM, HH:mm");
    const QString from = formatLocal(event.start, pattern);
    if (!event.end) {
        return from + QStringLiteral(" — do odwołania");
    }
    return from + QStringLiteral(" → ") + formatLocal(*event.end, pattern);
}

store::StatusTone eventPillTone(const FleetEvent& event, const DateTime& now)
{
    // Checked before the kind, so an overdue event of whatever kind is shown as danger.
    if (event.isOverdue(now)) {
        return store::StatusTone::danger;
    }
    switch (event.kind) {
    case FleetEventKind::issue:
        return store::StatusTone::info;
    case FleetEventKind::reservation:
        return store::StatusTone::success;
    case FleetEventKind::service:
        return store::StatusTone::warning;
    case FleetEventKind::blocked:
        break;
    }
    return store::StatusTone::neutral;
}

DateTime nextMorning(const DateTime& now)
{
    // Steps by calendar day instead of 24 hours, so the result stays at 08:00 when the clocks
    // change. Just after midnight it still means the following day: 00:30 on 3 March gives 08:00
    // on 4 March.
    return localDateTime(localDate(now).addDays(1), 8, 0);
}

QString termText(const DateTime& start, const std::optional<DateTime>& end)
{
    if (!end) {
        return formatEventTime(start) + QStringLiteral(" — do odwołania");
    }
    return formatEventTime(start) + QStringLiteral(" → ") + formatEventTime(*end);
}

QString cancelReservationText(const QString& title)
{
    return QStringLiteral("„") + title +
           QStringLiteral(
               "\" zniknie z kalendarza, ale zostanie w historii pojazdu — dzięki temu "
               "da się później odtworzyć, co i kiedy było umówione.");
}

}  // namespace welmora::fleet
