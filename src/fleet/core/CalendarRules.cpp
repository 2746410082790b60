/*
 * Does the arithmetic of a calendar timeline. An anchor and a scale become a range with a start,
 * an exclusive end and columns; events are then clipped to that range as fractions of its length
 * and stacked in at most two lanes. The way back turns a tap or a drag distance into a time, from
 * which a reschedule request is made. Days are local calendar days, while lengths and positions
 * are counted in elapsed microseconds, so days with a clock change come out shorter or longer.
 */
#include "fleet/core/CalendarRules.h"

#include "store/records/Domain.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace welmora::fleet {

namespace {

constexpr qint64 kMinuteMicros = 60LL * 1'000'000;
constexpr qint64 kHourMicros = 60 * kMinuteMicros;
constexpr qint64 kHalfHourMicros = 30 * kMinuteMicros;
// A share of the range's length, not pixels: about 8.6 minutes of a 24-hour day, or about one hour
// of a week.
constexpr double kMinimumBarWidth = 0.006;

const QLocale& polish()
{
    static const QLocale locale(QLocale::Polish, QLocale::Poland);
    return locale;
}

QString formatDate(const DateTime& moment, const QString& pattern)
{
    return polish().toString(localDate(moment), pattern);
}

// Halves away from zero.
qint64 roundAway(double value)
{
    return static_cast<qint64>(std::llround(value));
}

CalendarColumn columnAt(const DateTime& start, const DateTime& now)
{
    return {start, isWeekend(start), isSameDay(start, now)};
}

// A missing end counts as endless, so every moment lies before it.
bool isBeforeOptional(const DateTime& t, const std::optional<DateTime>& end)
{
    return !end || t.isBefore(*end);
}

}  // namespace

// Turns a wall-clock time into an instant. Qt may call a time skipped by a clock change invalid or
// move it, so both validity and the unchanged date and time are checked. With clocks going from
// 2:00 at +1 to 3:00 at +2, a request for 2:30 takes the earlier offset, gives 1:30 UTC and comes
// out as 3:30 local.
DateTime localDateTime(const QDate& date, int hour, int minute)
{
    const QTime time(hour, minute);
    const QDateTime wallClock(date, time, Qt::LocalTime);
    if (wallClock.isValid() && wallClock.date() == date && wallClock.time() == time) {
        return DateTime::fromQDateTime(wallClock);
    }
    // Inside the gap of a clock change: the offset of the day before holds.
    const int offsetBefore = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offsetBefore);
    return DateTime::fromQDateTime(utc).toLocal();
}

QDate localDate(const DateTime& moment)
{
    return moment.toLocal().toQDateTime().date();
}

bool isWeekend(const DateTime& moment)
{
    // Qt numbers days from Monday as 1 to Sunday as 7.
    return localDate(moment).dayOfWeek() >= 6;
}

bool isSameDay(const DateTime& a, const DateTime& b)
{
    return localDate(a) == localDate(b);
}

DateTime startOfWeek(const DateTime& moment)
{
    const QDate date = localDate(moment);
    // Steps back to Monday: Wednesday is 3, so 1 - 3 moves two days back, and Monday itself moves
    // by 0.
    return localDateTime(date.addDays(1 - date.dayOfWeek()));
}

QString CalendarRange::title() const
{
    const QDate first = localDate(start);
    switch (scale) {
    case CalendarScale::month:
        // The standalone form is the nominative, as a heading needs; the MMMM pattern below gives
        // the form used after a day number.
        return polish().standaloneMonthName(first.month()) + QLatin1Char(' ') +
               QString::number(first.year());
    case CalendarScale::week: {
        // The end is exclusive, the midnight after Sunday, so the last day shown is one earlier.
        const QDate last = localDate(end).addDays(-1);
        const QString dash = QStringLiteral(" — ");
        const QString lastText = polish().toString(last, QStringLiteral("d MMMM yyyy"));
        if (first.year() != last.year()) {
            return polish().toString(first, QStringLiteral("d MMMM yyyy")) + dash + lastText;
        }
        if (first.month() != last.month()) {
            return polish().toString(first, QStringLiteral("d MMMM")) + dash + lastText;
        }
        // Month and year are written once when both ends share them, as in "3 — 9 czerwca"
        // followed by the year.
        return QString::number(first.day()) + dash + lastText;
    }
    case CalendarScale::day:
        break;
    }
    return formatDate(start, QStringLiteral("dddd, d MMMM yyyy"));
}

// The start belongs to the range and the end does not, so a moment on the border of two adjacent
// ranges falls in the later one.
bool CalendarRange::containsNow(const DateTime& now) const
{
    return !now.isBefore(start) && now.isBefore(end);
}

std::optional<double> CalendarRange::nowFraction(const DateTime& now) const
{
    if (lengthMicros() <= 0 || !containsNow(now)) {
        return std::nullopt;
    }
    return fractionOf(*this, now);
}

// Not clamped: an instant before the range gives a negative value and one after it more than 1.
// Tuesday noon in an ordinary week is 36 of 168 hours, about 0.214. An empty range gives 0 instead
// of dividing by zero.
double fractionOf(const CalendarRange& range, const DateTime& instant)
{
    const qint64 length = range.lengthMicros();
    if (length <= 0) {
        return 0;
    }
    return double(instant.microsSinceEpoch() - range.start.microsSinceEpoch()) / double(length);
}

// The inverse of fractionOf inside the range. Values outside 0 to 1 land on the edges, and 1 gives
// the exclusive end itself.
DateTime instantAt(const CalendarRange& range, double fraction)
{
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    return range.start.addMicros(roundAway(double(range.lengthMicros()) * clamped));
}

std::optional<size_t> columnIndexAt(const CalendarRange& range, const DateTime& instant)
{
    if (!range.containsNow(instant) || range.columns.empty()) {
        return std::nullopt;
    }
    // Finds the first column starting after the instant; the one before it holds the instant. This
    // needs columns sorted by start. On an ordinary day 10:20 finds the 11:00 column at index 11
    // and returns 10.
    const auto after = std::upper_bound(
        range.columns.begin(), range.columns.end(), instant,
        [](const DateTime& t, const CalendarColumn& column) { return t.isBefore(column.start); });
    // Guards the subtraction below, which would wrap around for an unsigned index.
    if (after == range.columns.begin()) {
        return std::nullopt;
    }
    return size_t(after - range.columns.begin()) - 1;
}

QString hourHeadText(const CalendarColumn& column)
{
    // Read from the local clock, not from the column's index: after a skipped hour the heads go 1,
    // 3, and a repeated hour shows its number twice.
    return QString::number(column.start.toLocal().toQDateTime().time().hour());
}

// Both edges are built from calendar dates, not by adding 24 hours, so a day range may last 23 or
// 25 hours. The anchor may be any moment within the period; now only decides which columns are
// marked as today.
CalendarRange computeCalendarRange(const DateTime& anchor, const DateTime& now, CalendarScale scale)
{
    CalendarRange range;
    range.scale = scale;
    const QDate day = localDate(anchor);
    switch (scale) {
    case CalendarScale::day: {
        range.start = localDateTime(day);
        range.end = localDateTime(day.addDays(1));
        // Worked out once, since all the hour columns belong to the same date.
        const bool weekend = isWeekend(range.start);
        const bool today = isSameDay(range.start, now);
        // Counted in elapsed hours, not read off the clock, so the skipped
        // hour has no column and the repeated one has two.
        for (DateTime t = range.start; t.isBefore(range.end); t = t.addMicros(kHourMicros)) {
            range.columns.push_back({t, weekend, today});
        }
        break;
    }
    case CalendarScale::week: {
        const QDate monday = day.addDays(1 - day.dayOfWeek());
        range.start = localDateTime(monday);
        range.end = localDateTime(monday.addDays(7));
        for (int j = 0; j < 7; ++j) {
            // Each column start is built from its own date, which keeps it at local midnight
            // across a clock change.
            range.columns.push_back(columnAt(localDateTime(monday.addDays(j)), now));
        }
        break;
    }
    case CalendarScale::month: {
        const QDate first(day.year(), day.month(), 1);
        range.start = localDateTime(first);
        range.end = localDateTime(first.addMonths(1));
        for (int j = 0; j < first.daysInMonth(); ++j) {
            range.columns.push_back(columnAt(localDateTime(first.addDays(j)), now));
        }
        break;
    }
    }
    return range;
}

// Moves by whole periods, backwards for negative steps, and returns the start of a local day; the
// anchor's time of day is dropped.
DateTime shiftAnchor(const DateTime& anchor, CalendarScale scale, int steps)
{
    const QDate day = localDate(anchor);
    switch (scale) {
    case CalendarScale::month:
        // Goes to the first before adding months. From the 31st, QDate would shorten the day to
        // fit: 31 January plus one month ends on the last day of February.
        return localDateTime(QDate(day.year(), day.month(), 1).addMonths(steps));
    case CalendarScale::week:
        return localDateTime(day.addDays(7LL * steps));
    case CalendarScale::day:
        break;
    }
    return localDateTime(day.addDays(steps));
}

// Only the month scale moves the anchor, to the first of its month; other scales keep the exact
// moment.
DateTime anchorForScale(const DateTime& anchor, CalendarScale scale)
{
    if (scale != CalendarScale::month) {
        return anchor;
    }
    const QDate day = localDate(anchor);
    return localDateTime(QDate(day.year(), day.month(), 1));
}

// A missing argument keeps the current value, while a present but empty one clears that part of
// the filter.
CalendarFilter CalendarFilter::copyWith(std::optional<std::set<VehicleFleetStatus>> newStatuses,
                                        std::optional<std::set<FleetEventKind>> newKinds,
                                        std::optional<QString> newQuery) const
{
    CalendarFilter copy = *this;
    if (newStatuses) {
        copy.statuses = std::move(*newStatuses);
    }
    if (newKinds) {
        copy.kinds = std::move(*newKinds);
    }
    if (newQuery) {
        copy.query = std::move(*newQuery);
    }
    return copy;
}

// Counts the parts in use, from 0 to 3, not the choices within them: three statuses count as one,
// and a query of blanks counts as none.
int CalendarFilter::activeCount() const
{
    return int(!statuses.empty()) + int(!kinds.empty()) + int(!store::trimmed(query).isEmpty());
}

bool CalendarFilter::acceptsKind(const FleetEvent& event) const
{
    // An empty set means no restriction, not that nothing is accepted.
    return kinds.empty() || kinds.count(event.kind) > 0;
}

// Case-insensitive substring search. A hit in the vehicle's own fields or in a single event's
// title or subtitle is enough; a blank query matches every vehicle.
bool matchesCalendarSearch(const CalendarFilter& filter, const store::Vehicle& vehicle,
                           const std::vector<FleetEvent>& events)
{
    const QString q = store::trimmed(filter.query).toLower();
    if (q.isEmpty()) {
        return true;
    }
    const auto has = [&q](const std::optional<QString>& text) {
        return text && text->toLower().contains(q);
    };
    if (vehicle.registrationNumber().toLower().contains(q) || has(vehicle.make()) ||
        has(vehicle.model()) || has(vehicle.vin())) {
        return true;
    }
    return std::any_of(events.begin(), events.end(), [&](const FleetEvent& e) {
        return e.title.toLower().contains(q) || has(e.subtitle);
    });
}

// Gives the visible part of an event as fractions of the range, or nothing when the two do not
// overlap; merely touching an edge is no overlap. In a 168-hour week, an event from 12 hours
// before the start to 42 hours after it gets left 0, width 0.25 and continuesLeft.
std::optional<BarGeometry> computeBarGeometry(const FleetEvent& event, const CalendarRange& range)
{
    const qint64 length = range.lengthMicros();
    if (length <= 0) {
        return std::nullopt;
    }
    // An event without an end is drawn up to the edge of the range.
    const DateTime effectiveEnd = event.end.value_or(range.end);
    if (!effectiveEnd.isAfter(range.start) || !event.start.isBefore(range.end)) {
        return std::nullopt;
    }
    const DateTime clippedStart = event.start.isBefore(range.start) ? range.start : event.start;
    const DateTime clippedEnd = effectiveEnd.isAfter(range.end) ? range.end : effectiveEnd;
    BarGeometry g;
    g.left = fractionOf(range, clippedStart);
    g.width = fractionOf(range, clippedEnd) - g.left;
    // Keeps very short events visible. Near the right edge the bar is cut instead of running out:
    // at left 0.998 the width becomes 0.002.
    if (g.width < kMinimumBarWidth) {
        g.width = kMinimumBarWidth;
        if (g.left + g.width > 1) {
            g.width = 1 - g.left;
        }
    }
    g.left = std::clamp(g.left, 0.0, 1.0);
    g.width = std::clamp(g.width, 0.0, 1.0);
    g.continuesLeft = event.start.isBefore(range.start);
    // An event without an end is reported through openEnded only, and one ending exactly at the
    // range's end does not continue.
    g.continuesRight = event.end && event.end->isAfter(range.end);
    g.openEnded = !event.end;
    return g;
}

// Earlier starts come first. With equal starts, an event without an end goes first, then the one
// that ends later, so the longer bar gets the upper choice of lane. Two equal events give false
// both ways, as sorting requires.
bool compareLaneOrder(const FleetEvent& a, const FleetEvent& b)
{
    if (!a.start.isAtSameMomentAs(b.start)) {
        return a.start.isBefore(b.start);
    }
    if (!a.end || !b.end) {
        return !a.end && b.end;
    }
    return a.end->isAfter(*b.end);
}

// Puts each visible event in the first free lane, in compareLaneOrder. Given 8–12, 9–10, 9:30–11
// and 10–13, the first takes lane 0, the second lane 1, the third is hidden, and the fourth reuses
// lane 1.
LaneLayout layoutLanes(const std::vector<FleetEvent>& events, const CalendarRange& range)
{
    // The pointers refer to the caller's vector, which must stay unchanged until the copies below
    // are made.
    std::vector<std::pair<const FleetEvent*, BarGeometry>> placed;
    for (const FleetEvent& e : events) {
        if (auto g = computeBarGeometry(e, range)) {
            placed.emplace_back(&e, *g);
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return compareLaneOrder(*a.first, *b.first);
    });

    LaneLayout layout;
    // The end of the last event in each lane; an empty value is an event without an end, which
    // blocks its lane for good.
    std::vector<std::optional<DateTime>> laneEnds;
    for (const auto& [event, geometry] : placed) {
        int lane = -1;
        for (size_t i = 0; i < laneEnds.size(); ++i) {
            // An event starting exactly when the previous one ends may share its lane.
            if (laneEnds[i] && !laneEnds[i]->isAfter(event->start)) {
                lane = int(i);
                break;
            }
        }
        if (lane < 0) {
            if (laneEnds.size() >= 2) {
                // Hidden events do not touch laneEnds, so they take no room from later ones.
                layout.hidden.push_back(*event);
                continue;
            }
            laneEnds.emplace_back();
            lane = int(laneEnds.size()) - 1;
        }
        laneEnds[size_t(lane)] = event->end;
        layout.placements.push_back({*event, geometry, lane});
    }
    // At least one, so that a row without events still has a valid lane count.
    layout.laneCount = std::max<int>(1, int(laneEnds.size()));
    return layout;
}

int barHeight(int laneCount)
{
    return laneCount <= 1 ? kSingleLaneBarHeight : kTwoLaneBarHeight;
}

// Returns the space above the bars that centres them in the row: one tall bar, or several low ones
// with a gap between each pair.
int rowGeometry(int laneCount)
{
    const int block = laneCount <= 1 ? kSingleLaneBarHeight
                                     : laneCount * kTwoLaneBarHeight + (laneCount - 1) * kLaneGap;
    return (kCalendarRowHeight - block) / 2;
}

DateTime timeAtRowPosition(const CalendarRange& range, double fraction)
{
    const DateTime t = instantAt(range, fraction);
    if (range.scale == CalendarScale::day) {
        // Whole hours elapsed since midnight: the start of the column under
        // the tap (the range's end for a tap at the right edge).
        const qint64 elapsed = t.microsSinceEpoch() - range.start.microsSinceEpoch();
        // Integer division drops the part of the hour: a tap at 0.6 of a 24-hour day is 14.4 hours
        // in and gives the start of the fifteenth column.
        return range.start.addMicros(elapsed / kHourMicros * kHourMicros);
    }
    // Columns of the wider scales are whole days, so the tap picks only the date and the hour is
    // set to 8:00.
    return localDateTime(localDate(t), 8);
}

// Looks only at the same vehicle; excludeId keeps an event being edited from conflicting with
// itself. A missing end on either side counts as endless. The result is sorted by compareByStart.
ConflictList findConflicts(const DateTime& start, const std::optional<DateTime>& end,
                           const QString& vehicleId, const std::optional<QString>& excludeId,
                           const std::vector<FleetEvent>& events)
{
    ConflictList conflicts;
    for (const FleetEvent& e : events) {
        if (e.vehicleId != vehicleId || (excludeId && e.id == *excludeId)) {
            continue;
        }
        // Strict on both sides, so 10–12 and 12–14 do not conflict.
        if (isBeforeOptional(start, e.end) && isBeforeOptional(e.start, end)) {
            conflicts.events.push_back(e);
        }
    }
    std::stable_sort(conflicts.events.begin(), conflicts.events.end(), compareByStart);
    return conflicts;
}

DateTime snapToHalfHour(const DateTime& t)
{
    // Rounded on the instant shifted by its own offset from UTC, so a time in
    // the hour repeated on the autumn day stays in that hour; the half hours
    // of the clock are those of the instant for any whole or half hour offset.
    const qint64 offset = qint64(t.toLocal().toQDateTime().offsetFromUtc()) * 1'000'000;
    const qint64 shifted = t.microsSinceEpoch() + offset;
    // Adding a quarter of an hour before the floor rounds to the nearest half hour, ties upwards:
    // 10:14 gives 10:00 and 10:15 gives 10:30. Floor also rounds the same way before 1970, where
    // integer division would go towards zero.
    const qint64 snapped =
        qint64(std::floor((double(shifted) + double(kHalfHourMicros) / 2) / kHalfHourMicros)) *
        kHalfHourMicros;
    return DateTime::fromMicrosSinceEpoch(snapped - offset);
}

// Turns the drag distance into a share of the range's length and adds it to base. A timeline
// without width gives no movement.
DateTime shiftDragTime(const DragState& state, double timelineWidth, const CalendarRange& range,
                       const DateTime& base)
{
    const double share = timelineWidth > 0 ? state.distance / timelineWidth : 0.0;
    const DateTime t = base.addMicros(roundAway(share * double(range.lengthMicros())));
    if (range.scale == CalendarScale::day) {
        return snapToHalfHour(t);
    }
    // Outside the day scale only the date moves. In a week 700 wide, dragging Monday 9:00 by 150
    // adds 36 hours, reaching Tuesday 21:00, and the result is Tuesday 9:00.
    const QTime baseTime = base.toLocal().toQDateTime().time();
    return localDateTime(localDate(t), baseTime.hour(), baseTime.minute());
}

// Ends a drag and returns the new times, or nothing when neither changed. Resizing the end of an
// event that has none changes nothing.
std::optional<RescheduleRequest> commitDrag(DragState& state, const FleetEvent& event,
                                            double timelineWidth, const CalendarRange& range)
{
    const DateTime s = event.start;
    const std::optional<DateTime> e = event.end;
    DateTime newStart = s;
    std::optional<DateTime> newEnd = e;
    if (state.mode == DragMode::move) {
        newStart = shiftDragTime(state, timelineWidth, range, s);
        if (e) {
            // Keeps the elapsed duration, so only the start is snapped and the end follows it.
            newEnd = newStart.addMicros(e->microsSinceEpoch() - s.microsSinceEpoch());
        }
    } else if (state.mode == DragMode::resizeStart) {
        newStart = shiftDragTime(state, timelineWidth, range, s);
        if (e && !newStart.isBefore(*e)) {
            // A start dragged to or past the end stops half an hour before it; the end is held
            // back in the same way below.
            newStart = e->addMicros(-kHalfHourMicros);
        }
    } else if (state.mode == DragMode::resizeEnd && e) {
        newEnd = shiftDragTime(state, timelineWidth, range, *e);
        if (!newEnd->isAfter(s)) {
            newEnd = s.addMicros(kHalfHourMicros);
        }
    }
    // Must follow the branches above, which still read the mode and the distance; it runs even
    // when no request results.
    state.cancel();
    // Equal means both ends missing or both at the same instant.
    const bool sameEnd = (!newEnd && !e) || (newEnd && e && newEnd->isAtSameMomentAs(*e));
    if (newStart.isAtSameMomentAs(s) && sameEnd) {
        return std::nullopt;
    }
    return RescheduleRequest{event, newStart, newEnd};
}

}  // namespace welmora::fleet
