/*
 * Pins down the calendar's rules as tables of cases: how a date and a scale become a range of
 * columns, and how events, taps and drags are laid out on that range. Most tests first build a
 * CalendarRange with computeCalendarRange() and then measure against it, positions being fractions
 * from 0 at its start to 1 at its end. Ranges and events are half-open, so what ends at an instant
 * does not meet what starts there. The days of the clock changes run through the tests, because
 * there the hours on the clock and the hours that pass differ. The expected values hold only in
 * the time zone named below.
 */
#include "fleet/core/CalendarRules.h"
#include "store/records/Companions.h"
#include "support/CalendarData.h"
#include "support/Printers.h"
#include "support/RecordFactory.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace welmora::fleet;
using welmora::store::Vehicle;
using welmora::store::VehiclesCompanion;
using welmora::test::idsOf;
using welmora::test::local;
using welmora::test::recordOf;

// The tests run in Europe/Warsaw: the clocks go forward on 29 March 2026 at
// 02:00 and back on 25 October 2026 at 03:00.

namespace {

// Microseconds, the unit of addMicros() and lengthMicros(). The LL matters: an hour is
// 3'600'000'000 of them, more than a 32-bit int holds.
constexpr qint64 kHour = 3600LL * 1'000'000;
constexpr qint64 kMinute = 60LL * 1'000'000;

// An event without an end is open-ended. Start and end are taken as given, unchecked, and the
// default vehicle is the one most conflict cases ask about, so a test names only what it is about.
FleetEvent event(const QString& id, DateTime start, std::optional<DateTime> end,
                 FleetEventKind kind = FleetEventKind::reservation, const QString& vehicle = "v1")
{
    FleetEvent e;
    e.id = id;
    e.vehicleId = vehicle;
    e.kind = kind;
    e.start = start;
    e.end = end;
    e.title = "Tytuł " + id;
    return e;
}

}  // namespace

// A clock time that the spring change skips is read with the winter offset, which moves it on by
// the length of the gap: 02:30 becomes 01:30 UTC, and the clocks then read 03:30. So 02:00 and
// 03:00 name the same instant, 01:00 UTC.
TEST(CalendarTime, LocalDateTimeStepsPastTheSpringGap)
{
    const struct {
        const char* name;
        QDate date;
        int hour;
        int minute;
        DateTime expected;
    } cases[] = {
        {"ordinary", QDate(2026, 3, 10), 9, 15, DateTime::utcTime(2026, 3, 10, 8, 15)},
        {"before the gap", QDate(2026, 3, 29), 1, 59, DateTime::utcTime(2026, 3, 29, 0, 59)},
        {"start of the gap", QDate(2026, 3, 29), 2, 0, DateTime::utcTime(2026, 3, 29, 1, 0)},
        {"inside the gap", QDate(2026, 3, 29), 2, 30, DateTime::utcTime(2026, 3, 29, 1, 30)},
        {"after the gap", QDate(2026, 3, 29), 3, 0, DateTime::utcTime(2026, 3, 29, 1, 0)},
        {"summer time", QDate(2026, 3, 29), 10, 0, DateTime::utcTime(2026, 3, 29, 8, 0)},
        {"autumn day, after the change", QDate(2026, 10, 25), 10, 0,
         DateTime::utcTime(2026, 10, 25, 9, 0)},
    };
    for (const auto& c : cases) {
        // The expected values are in UTC so that they do not depend on the conversion under test.
        // The instant and the kind of the result are checked apart: the right moment handed back
        // as UTC would still fail.
        const DateTime got = localDateTime(c.date, c.hour, c.minute);
        EXPECT_TRUE(got.isAtSameMomentAs(c.expected))
            << c.name << ": " << got.toUtc().toString().toStdString();
        EXPECT_FALSE(got.isUtc()) << c.name;
    }
}

// Sunday closes a week instead of opening one: Sunday 29 March belongs to the week of Monday the
// 23rd, six days earlier. The week view must begin at the same instant startOfWeek() gives, so
// both are held to one expected value.
TEST(CalendarTime, WeekStartsOnMonday)
{
    const struct {
        DateTime anchor;
        DateTime monday;
    } cases[] = {
        {local(2026, 3, 29, 18, 0), local(2026, 3, 23)},  // Sunday
        {local(2026, 3, 23, 0, 0), local(2026, 3, 23)},   // Monday
        {local(2026, 3, 25, 12, 0), local(2026, 3, 23)},  // Wednesday
        {local(2026, 1, 1, 8, 0), local(2025, 12, 29)},   // over the new year
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startOfWeek(c.anchor), c.monday) << c.anchor.toString().toStdString();
        EXPECT_EQ(computeCalendarRange(c.anchor, c.anchor, CalendarScale::week).start, c.monday);
    }
}

// A month or week has a column per calendar day, a day view a column per hour that passes. The
// clock change therefore alters the length of March, 31 * 24 - 1 = 743 hours, but not its 31
// columns, while the spring day itself has 23 columns.
TEST(CalendarRange, ColumnsOfEachScale)
{
    const struct {
        const char* name;
        DateTime anchor;
        CalendarScale scale;
        size_t columns;
        DateTime start;
        DateTime end;
        qint64 hours;
    } cases[] = {
        {"February of a leap year", local(2024, 2, 10), CalendarScale::month, 29, local(2024, 2, 1),
         local(2024, 3, 1), 29 * 24},
        {"February 2026", local(2026, 2, 27), CalendarScale::month, 28, local(2026, 2, 1),
         local(2026, 3, 1), 28 * 24},
        {"March (with the spring change)", local(2026, 3, 31), CalendarScale::month, 31,
         local(2026, 3, 1), local(2026, 4, 1), 31 * 24 - 1},
        {"October (with the autumn change)", local(2026, 10, 1), CalendarScale::month, 31,
         local(2026, 10, 1), local(2026, 11, 1), 31 * 24 + 1},
        {"ordinary week", local(2026, 3, 18), CalendarScale::week, 7, local(2026, 3, 16),
         local(2026, 3, 23), 7 * 24},
        {"ordinary day", local(2026, 3, 18, 15, 0), CalendarScale::day, 24, local(2026, 3, 18),
         local(2026, 3, 19), 24},
        {"spring change day ends at the next midnight", local(2026, 3, 29, 12, 0),
         CalendarScale::day, 23, local(2026, 3, 29), local(2026, 3, 30), 23},
        {"autumn change day keeps its last hour", local(2026, 10, 25, 12, 0), CalendarScale::day,
         25, local(2026, 10, 25), local(2026, 10, 26), 25},
    };
    for (const auto& c : cases) {
        // The anchor doubles as the current time here, since the columns' today flag plays no part
        // in these checks.
        const CalendarRange r = computeCalendarRange(c.anchor, c.anchor, c.scale);
        EXPECT_EQ(r.columns.size(), c.columns) << c.name;
        EXPECT_EQ(r.start, c.start) << c.name;
        EXPECT_EQ(r.end, c.end) << c.name;
        // Elapsed time, not the number of days times 24; a length computed from the columns would
        // be an hour off in March and October.
        EXPECT_EQ(r.lengthMicros(), c.hours * kHour) << c.name;
        EXPECT_EQ(r.columns.front().start, r.start) << c.name;
    }
}

// The weekend flag follows the column's own date, the today flag the second argument. With now on
// Wednesday the 25th, the third column of the week is today, while in the day view of Saturday the
// 28th no column is.
TEST(CalendarRange, ColumnFlags)
{
    const DateTime now = local(2026, 3, 25, 10, 0);  // a Wednesday
    const CalendarRange week = computeCalendarRange(now, now, CalendarScale::week);
    std::vector<bool> weekend;
    std::vector<bool> today;
    for (const CalendarColumn& c : week.columns) {
        weekend.push_back(c.isWeekend);
        today.push_back(c.isToday);
    }
    EXPECT_EQ(weekend, (std::vector<bool>{false, false, false, false, false, true, true}));
    EXPECT_EQ(today, (std::vector<bool>{false, false, true, false, false, false, false}));

    const CalendarRange saturday =
        computeCalendarRange(local(2026, 3, 28), now, CalendarScale::day);
    for (const CalendarColumn& c : saturday.columns) {
        EXPECT_TRUE(c.isWeekend);
        EXPECT_FALSE(c.isToday);
    }
    // The spring day has no 02:00: its third column starts when the clocks read 03:00.
    const CalendarRange spring = computeCalendarRange(local(2026, 3, 29), now, CalendarScale::day);
    // The spring columns read 0, 1, 3 and so on, so from index 2 the hour on the clock is the
    // index plus one, up to 23:00 at index 22, the last.
    EXPECT_EQ(spring.columns[2].start, local(2026, 3, 29, 3, 0));
    EXPECT_EQ(spring.columns[22].start, local(2026, 3, 29, 23, 0));
}

// The day view's columns are the hours that pass, so the heads, the bars, the
// now line and a tap all agree on the days the clocks change.
TEST(CalendarRange, DayViewOnTheDaysTheClocksChange)
{
    const struct {
        const char* name;
        QDate date;
        size_t columns;
        // Hours as the column heads show them, joined by spaces; in autumn "2" stands twice,
        // because two columns begin at 02:00 on the clock.
        const char* heads;
        double noon;  // where a bar from 12:00 on the clock begins
        // A tap in the middle of column `tapColumn` proposes `proposed`.
        size_t tapColumn;
        // In UTC, because in autumn the local time 02:00 would not tell which of its two
        // occurrences is meant.
        DateTime proposed;
    } cases[] = {
        {"ordinary day", QDate(2026, 3, 18), 24,
         "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23", 0.5, 12,
         DateTime::utcTime(2026, 3, 18, 11, 0)},
        // 12:00 comes 11 hours after midnight; the head "3" is the third column.
        {"spring: 23 hours", QDate(2026, 3, 29), 23,
         "0 1 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23", 11.0 / 23, 2,
         DateTime::utcTime(2026, 3, 29, 1, 0)},
        // 12:00 comes 13 hours after midnight; the fourth column is the second 2:00.
        {"autumn: 25 hours", QDate(2026, 10, 25), 25,
         "0 1 2 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23", 13.0 / 25, 3,
         DateTime::utcTime(2026, 10, 25, 1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DateTime midnight = localDateTime(c.date);
        // The anchor lies nine hours past midnight on purpose: the range must still begin at
        // midnight, whatever time of day the anchor carries.
        const CalendarRange day =
            computeCalendarRange(midnight.addSecs(9 * 3600), midnight, CalendarScale::day);
        // The loops below index by the expected count, so a wrong number of columns has to stop
        // the test here.
        ASSERT_EQ(day.columns.size(), c.columns);
        EXPECT_EQ(day.lengthMicros(), qint64(c.columns) * kHour);
        QStringList heads;
        for (const CalendarColumn& column : day.columns) {
            heads << hourHeadText(column);
        }
        EXPECT_EQ(heads.join(' ').toStdString(), c.heads);

        // Column j of n begins at j / n of the width, and each lasts an hour.
        for (size_t j = 0; j < day.columns.size(); ++j) {
            // Column starts are counted in elapsed hours from midnight. Stepping the clock reading
            // instead would stumble over the missing or repeated hour.
            EXPECT_TRUE(
                day.columns[j].start.isAtSameMomentAs(midnight.addMicros(qint64(j) * kHour)));
            EXPECT_EQ(fractionOf(day, day.columns[j].start), double(j) / double(c.columns));
            // The last microsecond of an hour still belongs to its column; one more and the next
            // column begins.
            EXPECT_EQ(columnIndexAt(day, day.columns[j].start.addMicros(kHour - 1)), j);
            // A tap in the middle of a column proposes the column's start, not the half hour under
            // the finger.
            EXPECT_EQ(timeAtRowPosition(day, (double(j) + 0.5) / double(c.columns)),
                      day.columns[j].start);
        }

        // A bar from 12:00 to 13:00 on the clock covers the column headed "12",
        // and the now line at 12:00 stands on its left edge.
        const DateTime noon = localDateTime(c.date, 12);
        // On the spring day noon comes 11 hours after midnight, so the bar begins at 11 / 23 of
        // the width, not at 12 / 24 = 0.5.
        const std::optional<BarGeometry> bar =
            computeBarGeometry(event("r", noon, noon.addMicros(kHour)), day);
        ASSERT_TRUE(bar);
        EXPECT_DOUBLE_EQ(bar->left, c.noon);
        EXPECT_NEAR(bar->width, 1.0 / double(c.columns), 1e-12);
        // indexOf() compares whole heads, so "12" is found once: at index 12 on an ordinary day,
        // 11 in spring, 13 in autumn. If it were missing, -1 would turn into a huge index and the
        // checks below would fail.
        const size_t noonColumn = size_t(heads.indexOf("12"));
        EXPECT_DOUBLE_EQ(bar->left, double(noonColumn) / double(c.columns));
        EXPECT_EQ(day.nowFraction(noon), bar->left);
        EXPECT_EQ(columnIndexAt(day, noon), noonColumn);

        const DateTime tapped =
            timeAtRowPosition(day, (double(c.tapColumn) + 0.5) / double(c.columns));
        EXPECT_TRUE(tapped.isAtSameMomentAs(c.proposed)) << tapped.toUtc().toString().toStdString();
        EXPECT_FALSE(tapped.isUtc());

        // Two ways to treat what lies outside: columnIndexAt() gives no column, already at the end
        // instant itself, while instantAt() pulls the position to the nearer edge.
        EXPECT_EQ(columnIndexAt(day, day.start.addMicros(-1)), std::nullopt);
        EXPECT_EQ(columnIndexAt(day, day.end), std::nullopt);
        EXPECT_EQ(instantAt(day, 1.5), day.end);
        EXPECT_EQ(instantAt(day, -0.5), day.start);
    }
}

// A title names the last day shown, not the range's end, which is the next Monday. The month is
// written twice only when the week crosses into another, and the year likewise. Beside a day
// number the Polish month is in the genitive, "marca"; alone it is "marzec".
TEST(CalendarRange, Titles)
{
    const struct {
        DateTime anchor;
        CalendarScale scale;
        const char* title;
    } cases[] = {
        {local(2026, 3, 23), CalendarScale::week, "23 — 29 marca 2026"},
        {local(2026, 3, 30), CalendarScale::week, "30 marca — 5 kwietnia 2026"},
        {local(2025, 12, 29), CalendarScale::week, "29 grudnia 2025 — 4 stycznia 2026"},
        {local(2026, 3, 5), CalendarScale::month, "marzec 2026"},
        {local(2026, 3, 23, 14, 0), CalendarScale::day, "poniedziałek, 23 marca 2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(computeCalendarRange(c.anchor, c.anchor, c.scale).title(),
                  QString::fromUtf8(c.title));
    }
}

// Steps go by the calendar, not by elapsed hours. A month step lands on day 1, so 31 January leads
// to 1 February and no month is jumped over. A week on from 25 March is midnight on 1 April,
// although the clock change lies between; adding 7 * 24 hours would give 01:00.
TEST(CalendarRange, NavigationSteps)
{
    const struct {
        const char* name;
        DateTime anchor;
        CalendarScale scale;
        int steps;
        DateTime expected;
    } cases[] = {
        {"month forward from 31 January", local(2026, 1, 31, 15, 0), CalendarScale::month, 1,
         local(2026, 2, 1)},
        {"month back over the year", local(2026, 1, 15), CalendarScale::month, -1,
         local(2025, 12, 1)},
        {"week forward drops the time", local(2026, 3, 25, 10, 30), CalendarScale::week, 1,
         local(2026, 4, 1)},
        {"week back", local(2026, 3, 25), CalendarScale::week, -2, local(2026, 3, 11)},
        {"day over the spring change", local(2026, 3, 28, 23, 0), CalendarScale::day, 1,
         local(2026, 3, 29)},
        {"day back", local(2026, 3, 1), CalendarScale::day, -1, local(2026, 2, 28)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shiftAnchor(c.anchor, c.scale, c.steps), c.expected) << c.name;
    }
    // After the month view, the week view shows the week of day 1.
    const DateTime anchor = anchorForScale(local(2026, 4, 17, 9, 0), CalendarScale::month);
    EXPECT_EQ(anchor, local(2026, 4, 1));
    EXPECT_EQ(anchorForScale(anchor, CalendarScale::week), anchor);
    EXPECT_EQ(computeCalendarRange(anchor, anchor, CalendarScale::week).start, local(2026, 3, 30));
    EXPECT_EQ(anchorForScale(local(2026, 4, 17, 9, 0), CalendarScale::day),
              local(2026, 4, 17, 9, 0));
}

// Both now functions treat the range as half-open: the start counts as inside, the end belongs to
// the next day. An absent fraction, unlike 0 or 1, tells the caller there is no line to draw.
TEST(CalendarRange, NowFraction)
{
    const CalendarRange day = computeCalendarRange(local(2026, 3, 18), {}, CalendarScale::day);
    EXPECT_EQ(day.nowFraction(day.start), 0.0);
    EXPECT_EQ(day.nowFraction(local(2026, 3, 18, 12, 0)), 0.5);
    EXPECT_EQ(day.nowFraction(day.end), std::nullopt);
    EXPECT_EQ(day.nowFraction(day.start.addMicros(-1)), std::nullopt);
    EXPECT_TRUE(day.containsNow(day.start));
    EXPECT_FALSE(day.containsNow(day.end));
}

// In copyWith() an absent argument keeps the old value, while an empty set clears that criterion,
// which is how the count falls from 3 to 2. Blanks alone do not count as a query, yet a real query
// is stored as typed, blanks included. With no kinds chosen, events of any kind are accepted.
TEST(CalendarFilter, CountsKindsAndCopies)
{
    CalendarFilter empty;
    EXPECT_EQ(empty.activeCount(), 0);
    EXPECT_EQ(empty.copyWith(std::nullopt, std::nullopt, QString("   ")).activeCount(), 0);
    const CalendarFilter all = empty.copyWith(std::set{VehicleFleetStatus::issued},
                                              std::set{FleetEventKind::service}, QString(" x "));
    EXPECT_EQ(all.activeCount(), 3);
    EXPECT_EQ(all.copyWith(std::set<VehicleFleetStatus>{}).activeCount(), 2);
    EXPECT_EQ(all.copyWith(std::nullopt).query, " x ");
    EXPECT_TRUE(empty.acceptsKind(event("a", {}, {}, FleetEventKind::blocked)));
    EXPECT_TRUE(all.acceptsKind(event("a", {}, {}, FleetEventKind::service)));
    EXPECT_FALSE(all.acceptsKind(event("a", {}, {}, FleetEventKind::blocked)));
}

// The query is compared without regard to case or surrounding blanks, as a part of the plate,
// make, model or VIN, or of an event's title or subtitle. "123456" can match only the VIN, since
// the plate stops at 12345. "klimat" and "kowal" need the event, so the same vehicle fails without
// it.
TEST(CalendarFilter, SearchByVehicleAndEvents)
{
    auto row = VehiclesCompanion::insert("v1", DateTime(), DateTime(), "WX 12345");
    row.setMake(QString("Skoda")).setModel(QString("Octavia")).setVin(QString("TMBJJ7NE0K0123456"));
    const Vehicle v = recordOf<Vehicle>(row);
    // Only a plate is set, so the missing make, model and VIN must neither match a query nor get
    // in its way.
    const Vehicle bare =
        recordOf<Vehicle>(VehiclesCompanion::insert("v2", DateTime(), DateTime(), "KR 1"));
    FleetEvent withClient = event("e", {}, {});
    withClient.title = "Serwis klimatyzacji";
    withClient.subtitle = "Jan Kowalski";
    const struct {
        const char* query;
        bool vehicleOnly;
        bool withEvents;
        bool bareVehicle;
    } cases[] = {
        {"", true, true, true},         {"   ", true, true, true},
        {"wx 12", true, true, false},   {" SKODA ", true, true, false},
        {"octav", true, true, false},   {"123456", true, true, false},
        {"klimat", false, true, false}, {"kowal", false, true, false},
        {"kr 1", false, false, true},   {"fiat", false, false, false},
    };
    for (const auto& c : cases) {
        const CalendarFilter f{{}, {}, QString::fromUtf8(c.query)};
        EXPECT_EQ(matchesCalendarSearch(f, v, {}), c.vehicleOnly) << c.query;
        EXPECT_EQ(matchesCalendarSearch(f, v, {withClient}), c.withEvents) << c.query;
        EXPECT_EQ(matchesCalendarSearch(f, bare, {}), c.bareVehicle) << c.query;
    }
}

// Left and width are fractions of the range after clipping. The continues flags mark bounded
// events cut off at an edge; an open-ended one reaches the right edge with openEnded set and
// continuesRight clear. The chosen week has no clock change, so a day is exactly 1 / 7.
TEST(BarGeometry, ClippingMinimumWidthAndFlags)
{
    const CalendarRange week = computeCalendarRange(local(2026, 3, 16), {}, CalendarScale::week);
    const CalendarRange month = computeCalendarRange(local(2026, 3, 1), {}, CalendarScale::month);
    const DateTime mon = week.start;
    struct Case {
        const char* name;
        // A reference, not a copy: `week` and `month` above must outlive the table.
        const CalendarRange& range;
        FleetEvent e;
        std::optional<BarGeometry> expected;
    };
    const std::vector<Case> cases = {
        {"first day", week, event("a", mon, mon.addDays(1)),
         BarGeometry{0, 1.0 / 7, false, false, false}},
        {"from before, to after", week, event("a", mon.addDays(-3), mon.addDays(9)),
         BarGeometry{0, 1, true, true, false}},
        {"open-ended reaches the end", week, event("a", mon.addDays(6), std::nullopt),
         BarGeometry{6.0 / 7, 1.0 / 7, false, false, true}},
        {"ends at the range start: outside", week, event("a", mon.addDays(-1), mon), std::nullopt},
        {"starts at the range end: outside", week, event("a", week.end, std::nullopt),
         std::nullopt},
        {"one minute in a month: minimum width", month,
         event("a", month.start, month.start.addSecs(60)),
         BarGeometry{0, 0.006, false, false, false}},
    };
    for (const Case& c : cases) {
        const auto g = computeBarGeometry(c.e, c.range);
        // Stops before a missing result could be dereferenced below; a case expecting no bar ends
        // here.
        ASSERT_EQ(g.has_value(), c.expected.has_value()) << c.name;
        if (g) {
            EXPECT_NEAR(g->left, c.expected->left, 1e-9) << c.name;
            EXPECT_NEAR(g->width, c.expected->width, 1e-9) << c.name;
            EXPECT_EQ(g->continuesLeft, c.expected->continuesLeft) << c.name;
            EXPECT_EQ(g->continuesRight, c.expected->continuesRight) << c.name;
            EXPECT_EQ(g->openEnded, c.expected->openEnded) << c.name;
        }
    }
    // Starting in the last instant: the minimum width is cut at the right edge.
    const auto last =
        computeBarGeometry(event("a", month.end.addMicros(-1), month.end.addSecs(3600)), month);
    ASSERT_TRUE(last.has_value());
    EXPECT_DOUBLE_EQ(last->left + last->width, 1.0);
    EXPECT_LT(last->width, 0.006);
    EXPECT_TRUE(last->continuesRight);
}

// Events are placed by start; at equal starts the open-ended one goes first, then the longer. Each
// takes the first free lane of two, or is hidden. So beside "open" in lane 0, "c" beats the
// shorter "b" to lane 1, "b" is hidden, and "d", starting as "c" ends, reuses lane 1.
TEST(Lanes, TwoLanesAndHiddenEvents)
{
    const CalendarRange week = computeCalendarRange(local(2026, 3, 16), {}, CalendarScale::week);
    const DateTime mon = week.start;
    const struct {
        const char* name;
        std::vector<FleetEvent> events;
        std::vector<std::pair<const char*, int>> lanes;
        std::vector<QString> hidden;
        // At least 1 even with nothing to place, so an empty row still has a lane.
        int laneCount;
    } cases[] = {
        {"no events", {}, {}, {}, 1},
        {"touching share a lane",
         {event("b", mon.addDays(2), mon.addDays(3)), event("a", mon, mon.addDays(2))},
         {{"a", 0}, {"b", 0}},
         {},
         1},
        {"one minute of overlap takes a second lane",
         {event("a", mon, mon.addDays(2)), event("b", mon.addDays(2).addSecs(-60), mon.addDays(3))},
         {{"a", 0}, {"b", 1}},
         {},
         2},
        {"open-ended keeps its lane; the third is hidden",
         {event("open", mon, std::nullopt), event("b", mon.addDays(1), mon.addDays(2)),
          event("c", mon.addDays(1), mon.addDays(3)), event("d", mon.addDays(3), mon.addDays(4))},
         {{"open", 0}, {"c", 1}, {"d", 1}},
         {"b"},
         2},
        {"equal starts: open first, then the longer",
         {event("short", mon, mon.addDays(1)), event("long", mon, mon.addDays(3)),
          event("open", mon, std::nullopt)},
         {{"open", 0}, {"long", 1}},
         {"short"},
         2},
        {"outside the range is dropped", {event("a", mon.addDays(-9), mon.addDays(-8))}, {}, {}, 1},
    };
    for (const auto& c : cases) {
        // Placements come back in the order they were made, not in the order of the input: the
        // second case passes "b" before "a" and expects "a" first.
        const LaneLayout layout = layoutLanes(c.events, week);
        std::vector<std::pair<QString, int>> got;
        for (const LanePlacement& p : layout.placements) {
            got.emplace_back(p.event.id, p.lane);
        }
        std::vector<std::pair<QString, int>> expected;
        for (const auto& [id, lane] : c.lanes) {
            expected.emplace_back(QString(id), lane);
        }
        EXPECT_EQ(got, expected) << c.name;
        // Hidden means overlapping but without a lane; an event outside the range is in neither
        // list.
        EXPECT_EQ(idsOf(layout.hidden), c.hidden) << c.name;
        EXPECT_EQ(layout.laneCount, c.laneCount) << c.name;
    }
    // Both sizes shrink when a second lane is needed: a bar goes from 38 down to 25.
    EXPECT_EQ(rowGeometry(1), 14);
    EXPECT_EQ(rowGeometry(2), 6);
    EXPECT_EQ(barHeight(1), 38);
    EXPECT_EQ(barHeight(2), 25);
}

TEST(Lanes, TapPositionProposesAStart)
{
    const CalendarRange day = computeCalendarRange(local(2026, 3, 18), {}, CalendarScale::day);
    const CalendarRange week = computeCalendarRange(local(2026, 3, 16), {}, CalendarScale::week);
    const CalendarRange spring = computeCalendarRange(local(2026, 3, 29), {}, CalendarScale::day);
    EXPECT_EQ(timeAtRowPosition(day, 0.5), local(2026, 3, 18, 12, 0));
    // 0.99 of 24 hours is 23:45 and a bit, cut down to the hour begun; rounding would propose the
    // next day.
    EXPECT_EQ(timeAtRowPosition(day, 0.99), local(2026, 3, 18, 23, 0));
    // Clamped to the right edge: the end of the range.
    EXPECT_EQ(timeAtRowPosition(day, 1.7), local(2026, 3, 19, 0, 0));
    EXPECT_EQ(timeAtRowPosition(day, -1), local(2026, 3, 18, 0, 0));
    // In the week view a tap chooses only the day, and the proposal is 08:00: 0.3 of 168 hours is
    // 50.4, which falls on the third day at 02:24.
    EXPECT_EQ(timeAtRowPosition(week, 0.3), local(2026, 3, 18, 8, 0));
    // Half of the 23-hour day is 12:30 on the clock.
    EXPECT_EQ(timeAtRowPosition(spring, 0.5), local(2026, 3, 29, 12, 0));
}

// Two events clash only when each starts before the other ends, an absent end counting as endless.
// With bookings from 10:00 to 12:00 and 13:00 to 15:00, a candidate from 12:00 to 13:00 is free,
// while one from 11:59 meets the first.
TEST(Conflicts, OverlapRules)
{
    const DateTime t = local(2026, 3, 18, 10, 0);
    // The event of "v3" overlaps "self" in time and is expected nowhere, which shows that only the
    // asked vehicle's events count.
    const std::vector<FleetEvent> events = {
        event("self", t, t.addSecs(7200)),
        event("later", t.addSecs(3 * 3600), t.addSecs(5 * 3600)),
        event("handover", t.addDays(-5), std::nullopt, FleetEventKind::issue, "v2"),
        event("other car", t, t.addSecs(3600), FleetEventKind::reservation, "v3"),
    };
    const struct {
        const char* name;
        QString vehicle;
        DateTime start;
        std::optional<DateTime> end;
        // The id of the event being edited, which would otherwise clash with its own old times. An
        // id that matches nothing, such as "none", excludes nothing.
        std::optional<QString> exclude;
        std::vector<QString> expected;
    } cases[] = {
        {"touching before and after is free",
         "v1",
         t.addSecs(7200),
         t.addSecs(3 * 3600),
         QString("none"),
         {}},
        {"one minute of overlap",
         "v1",
         t.addSecs(7200 - 60),
         t.addSecs(3 * 3600),
         std::nullopt,
         {"self"}},
        {"editing excludes itself", "v1", t.addSecs(60), t.addSecs(7200), QString("self"), {}},
        {"open candidate meets all later",
         "v1",
         t.addSecs(60),
         std::nullopt,
         std::nullopt,
         {"self", "later"}},
        {"open handover blocks any later time",
         "v2",
         t.addDays(30),
         t.addDays(31),
         std::nullopt,
         {"handover"}},
        {"before an open handover is free", "v2", t.addDays(-9), t.addDays(-5), std::nullopt, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(findConflicts(c.start, c.end, c.vehicle, c.exclude, events).events),
                  c.expected)
            << c.name;
    }
}

// Rounds to the nearest half hour on the clock, a tie at 15 or 45 minutes going up, so 23:45
// becomes the next midnight. Seconds do not tip it: 0:14:59 still goes down. On the spring day
// 01:50 rounds to 02:00, which does not exist, and becomes 03:00.
TEST(Dragging, SnapToHalfHour)
{
    const struct {
        DateTime t;
        DateTime expected;
    } cases[] = {
        {local(2026, 3, 18, 10, 14), local(2026, 3, 18, 10, 0)},
        {local(2026, 3, 18, 10, 15), local(2026, 3, 18, 10, 30)},
        {local(2026, 3, 18, 10, 44), local(2026, 3, 18, 10, 30)},
        {local(2026, 3, 18, 23, 44), local(2026, 3, 18, 23, 30)},
        {local(2026, 3, 18, 23, 45), local(2026, 3, 19, 0, 0)},
        {local(2026, 3, 18, 0, 14).addSecs(59), local(2026, 3, 18, 0, 0)},
        // On the days of the clock changes the wall clock still decides.
        {local(2026, 3, 29, 10, 14), local(2026, 3, 29, 10, 0)},
        {local(2026, 3, 29, 1, 50), local(2026, 3, 29, 3, 0)},
        {local(2026, 10, 25, 18, 20), local(2026, 10, 25, 18, 30)},
        // In the hour the autumn day repeats each 02:xx snaps within its own hour.
        {DateTime::utcTime(2026, 10, 25, 0, 40).toLocal(),
         DateTime::utcTime(2026, 10, 25, 0, 30).toLocal()},
        {DateTime::utcTime(2026, 10, 25, 1, 40).toLocal(),
         DateTime::utcTime(2026, 10, 25, 1, 30).toLocal()},
        {DateTime::utcTime(2026, 10, 25, 1, 50).toLocal(),
         DateTime::utcTime(2026, 10, 25, 2, 0).toLocal()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snapToHalfHour(c.t), c.expected) << c.t.toString().toStdString();
    }
}

// The distance in pixels turns into time through the row's width, and the result is snapped. In
// the day view 150 px is 1.5 hours, moving 10:00 to 11:30; 20 px is 12 minutes, which snaps back
// to 10:00 and yields no request. An end dragged past the other is held half an hour from it.
TEST(Dragging, CommitTurnsADragIntoNewTimes)
{
    const CalendarRange day = computeCalendarRange(local(2026, 3, 18), {}, CalendarScale::day);
    const CalendarRange week = computeCalendarRange(local(2026, 3, 16), {}, CalendarScale::week);
    const double width = 2400;  // 100 px an hour in the day view, 1/7 of it a day in the week
    const DateTime s = local(2026, 3, 18, 10, 0);
    const DateTime e = local(2026, 3, 18, 12, 0);
    const FleetEvent bounded = event("r", s, e);
    const FleetEvent open = event("r", s, std::nullopt);
    struct Case {
        const char* name;
        const CalendarRange& range;
        FleetEvent ev;
        DragMode mode;
        double distance;
        // Two levels of absence: no pair means that no change is asked for, a pair without an end
        // means that the event stays open.
        std::optional<std::pair<DateTime, std::optional<DateTime>>> expected;
    };
    const std::vector<Case> cases = {
        {"move keeps the length", day, bounded, DragMode::move, 150,
         std::pair{local(2026, 3, 18, 11, 30), std::optional(local(2026, 3, 18, 13, 30))}},
        {"move of an open one stays open", day, open, DragMode::move, -100,
         std::pair{local(2026, 3, 18, 9, 0), std::optional<DateTime>()}},
        {"snapping back asks nothing", day, bounded, DragMode::move, 20, std::nullopt},
        {"start past the end: half an hour before it", day, bounded, DragMode::resizeStart, 500,
         std::pair{local(2026, 3, 18, 11, 30), std::optional(e)}},
        {"end before the start: half an hour after it", day, bounded, DragMode::resizeEnd, -600,
         std::pair{s, std::optional(local(2026, 3, 18, 10, 30))}},
        {"end of an open one cannot be dragged", day, open, DragMode::resizeEnd, 300, std::nullopt},
        {"week: by whole days, time of day kept", week, bounded, DragMode::move, width / 7 * 1.2,
         std::pair{local(2026, 3, 19, 10, 0), std::optional(local(2026, 3, 19, 12, 0))}},
        {"week: less than to the next midnight stays", week, bounded, DragMode::move,
         width / 7 * 0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        DragState state;
        state.begin(c.mode);
        // Two halves instead of one call, because update() adds up the movements; if it replaced
        // the distance, only half of the drag would count.
        state.update(c.distance / 2);
        state.update(c.distance / 2);
        const auto request = commitDrag(state, c.ev, width, c.range);
        // Committing ends the drag even when it yields no request, so the state is ready for the
        // next begin() and no old distance leaks into it.
        EXPECT_FALSE(state.mode.has_value()) << c.name;
        EXPECT_EQ(state.distance, 0) << c.name;
        ASSERT_EQ(request.has_value(), c.expected.has_value()) << c.name;
        if (request) {
            EXPECT_EQ(request->start, c.expected->first) << c.name;
            EXPECT_EQ(request->end, c.expected->second) << c.name;
            EXPECT_EQ(request->event.id, "r") << c.name;
        }
    }
    // 500 px would be five hours in the day view, so the missing request can only come from
    // cancel().
    DragState cancelled;
    cancelled.begin(DragMode::move);
    cancelled.update(500);
    cancelled.cancel();
    EXPECT_EQ(commitDrag(cancelled, bounded, width, day), std::nullopt);
}
