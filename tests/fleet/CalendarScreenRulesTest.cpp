/*
 * Checks the rules behind a fleet calendar and its reservation form with GoogleTest, calling plain
 * functions on records built in memory, with no widgets involved. Time goes in as an argument,
 * mainly the fixed moment kNow, so results do not depend on the day the tests run. Calendar events
 * pass through stages that are tested one by one: filtering into rows, layout into lanes, pixel
 * boxes, hit testing, the press gesture, and finally the preview and commit of a drag. The form
 * tests follow the same events into default values, conflicts, free vehicles and warning texts.
 * Expected results sit in tables of cases that a loop walks, printing the case with a failure.
 */
#include "fleet/core/CalendarScreenRules.h"
#include "fleet/core/ReservationFormRules.h"
#include "store/records/Companions.h"
#include "support/CalendarData.h"
#include "support/Printers.h"
#include "support/RecordFactory.h"

#include <gtest/gtest.h>

#include <map>

using namespace welmora::fleet;
using welmora::store::Client;
using welmora::store::ClientsCompanion;
using welmora::store::StatusTone;
using welmora::store::Vehicle;
using welmora::store::VehiclesCompanion;
using welmora::test::idsOf;
using welmora::test::local;
using welmora::test::recordOf;

// The tests run in Europe/Warsaw.

namespace {

// Builds an event whose origin follows from its kind: an issue comes from a protocol, while
// reservation, service and blocked events come from a reservation. Without a kind and vehicle it
// is a reservation of v1. A missing end means the event is open-ended. The title is derived from
// the id, which is why the expected texts below contain strings such as "Tytuł e".
FleetEvent eventWithOrigin(const QString& id, DateTime start, std::optional<DateTime> end,
                           FleetEventKind kind = FleetEventKind::reservation,
                           const QString& vehicle = "v1")
{
    FleetEvent e;
    e.id = id;
    e.vehicleId = vehicle;
    e.kind = kind;
    e.origin =
        kind == FleetEventKind::issue ? FleetEventOrigin::protocol : FleetEventOrigin::reservation;
    e.start = start;
    e.end = end;
    e.title = "Tytuł " + id;
    // Only events of reservation origin carry a reservation id, here equal to the event id. Tests
    // that exclude an edited reservation can therefore pass the same string they used as the id.
    if (e.origin == FleetEventOrigin::reservation) {
        e.reservationId = id;
    }
    return e;
}

// Makes a vehicle record by way of the insert companion. The make is set only when one is given,
// so a vehicle without it has no value there rather than an empty string set on purpose.
Vehicle vehicle(const QString& id, const QString& plate, const QString& make = {})
{
    auto row = VehiclesCompanion::insert(id, local(2026, 1, 1), local(2026, 1, 1), plate);
    if (!make.isEmpty()) {
        row.setMake(make);
    }
    return recordOf<Vehicle>(row);
}

Client client(const QString& id, const QString& name)
{
    return recordOf<Client>(
        ClientsCompanion::insert(id, local(2026, 1, 1), local(2026, 1, 1), name));
}

// The shared "now" of the tests. Its weekday matters to the week view, which runs from Monday 16
// to Sunday 22 March, and its odd minutes keep it off the half-hour grid used by drags.
const DateTime kNow = local(2026, 3, 18, 9, 40);  // a Wednesday

}  // namespace

// Shows that a row's status and its listed events come from different sets: the status looks at
// all events of the vehicle, while the event list obeys the kind filter. Status and search decide
// which vehicles stay.
TEST(CalendarRows, StatusFilterSearchAndKindFilter)
{
    FleetSnapshot snapshot;
    snapshot.vehicles = {vehicle("v1", "WA1"), vehicle("v2", "WA2", "Skoda"), vehicle("v3", "WA3")};
    // Open-ended since 17 March, so it covers kNow and makes v1 issued. It is the only event in
    // progress, which is why filtering by the service status finds nothing.
    FleetEvent issued =
        eventWithOrigin("p1", local(2026, 3, 17), std::nullopt, FleetEventKind::issue, "v1");
    issued.title = "Anna Nowak";
    // Starts a month after kNow, so it does not affect the status of v2 now. It still counts in
    // the row and can be found by its subtitle, because the rows are not cut to the visible
    // period.
    FleetEvent later = eventWithOrigin("r1", local(2026, 4, 20), local(2026, 4, 21),
                                       FleetEventKind::reservation, "v2");
    later.subtitle = "Jan Kowal";
    snapshot.events = {issued, later};

    // The event counts run parallel to the vehicle ids, so {1, 1, 0} means v3 keeps its row with
    // no events. The search ignores case and outer spaces: "  anna " finds "Anna Nowak" and "SKO"
    // finds "Skoda".
    const struct {
        const char* name;
        CalendarFilter filter;
        std::vector<QString> vehicles;
        std::vector<size_t> eventCounts;
    } cases[] = {
        {"empty filter shows all", {}, {"v1", "v2", "v3"}, {1, 1, 0}},
        {"status at now, from all events",
         CalendarFilter{{VehicleFleetStatus::issued}, {}, ""},
         {"v1"},
         {1}},
        // The kind filter hides events, never vehicles.
        {"kind filter thins rows",
         CalendarFilter{{}, {FleetEventKind::service}, ""},
         {"v1", "v2", "v3"},
         {0, 0, 0}},
        // The status comes from all events even when the kind filter hides them.
        {"status with the issue hidden",
         CalendarFilter{{VehicleFleetStatus::issued}, {FleetEventKind::reservation}, ""},
         {"v1"},
         {0}},
        {"search by an event title", CalendarFilter{{}, {}, "  anna "}, {"v1"}, {1}},
        {"search by a subtitle out of view", CalendarFilter{{}, {}, "kowal"}, {"v2"}, {1}},
        {"search by make", CalendarFilter{{}, {}, "SKO"}, {"v2"}, {1}},
        {"blank search filters nothing",
         CalendarFilter{{}, {}, "   "},
         {"v1", "v2", "v3"},
         {1, 1, 0}},
        {"nothing matches", CalendarFilter{{VehicleFleetStatus::service}, {}, ""}, {}, {}},
    };
    for (const auto& c : cases) {
        // Ids and counts are collected in the order the rows come back, so the comparisons below
        // check the order of vehicles as well as the selection.
        const std::vector<CalendarRow> rows = shownCalendarRows(snapshot, c.filter, kNow);
        std::vector<QString> ids;
        std::vector<size_t> counts;
        for (const CalendarRow& row : rows) {
            ids.push_back(row.vehicle.id());
            counts.push_back(row.events.size());
        }
        EXPECT_EQ(ids, c.vehicles) << c.name;
        EXPECT_EQ(counts, c.eventCounts) << c.name;
    }
}

// Finds which rows of a scrolled list need drawing. The span is half open, first row included and
// last excluded, and both ends are clamped to the number of rows.
TEST(CalendarRows, VisibleRows)
{
    // The numbers rest on rows 66 px high. Scrolled to 65 with a height of 2, the view covers
    // pixels 65 and 66, the last of row 0 and the first of row 1, hence {0, 2}. At 13000 the first
    // row is 13000 / 66 rounded down, 196, and the end would be 210 but stops at 200. An empty
    // list or a view without height gives an empty span.
    const struct {
        int scrollTop;
        int height;
        int rows;
        RowSpan expected;
    } cases[] = {
        {0, 660, 200, {0, 10}},                                        // exactly ten rows
        {0, 661, 200, {0, 11}},                                        // one pixel of the eleventh
        {65, 2, 200, {0, 2}},                                          // straddles a row edge
        {66, 66, 200, {1, 2}},         {13000, 800, 200, {196, 200}},  // the bottom is clamped
        {20000, 800, 200, {200, 200}},                                 // scrolled past the end
        {-30, 100, 200, {0, 2}},                                       // overscroll above
        {0, 800, 0, {0, 0}},           {0, 0, 200, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visibleRows(c.scrollTop, c.height, c.rows), c.expected)
            << c.scrollTop << " " << c.height << " " << c.rows;
    }
}

// Pins the colour tone and the wording for each status listed. Being overdue adds a suffix to the
// text and leaves the status word unchanged; the accessible name puts a fixed prefix before that
// same text.
TEST(CalendarRows, StatusTonesAndDotText)
{
    const struct {
        VehicleFleetStatus status;
        StatusTone tone;
        const char* text;
        const char* overdueText;
    } cases[] = {
        {VehicleFleetStatus::available, StatusTone::success, "Dostępny", "Dostępny — po terminie"},
        {VehicleFleetStatus::issued, StatusTone::info, "U klienta", "U klienta — po terminie"},
        {VehicleFleetStatus::reserved, StatusTone::neutral, "Zarezerwowany",
         "Zarezerwowany — po terminie"},
        {VehicleFleetStatus::service, StatusTone::warning, "Serwis", "Serwis — po terminie"},
        {VehicleFleetStatus::unavailable, StatusTone::neutral, "Niedostępny",
         "Niedostępny — po terminie"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calendarStatusTone(c.status), c.tone) << c.text;
        // The table holds UTF-8 bytes because of the Polish letters and the long dash, so they are
        // decoded explicitly before the comparison.
        EXPECT_EQ(vehicleStatusDotText(c.status, false), QString::fromUtf8(c.text));
        EXPECT_EQ(vehicleStatusDotText(c.status, true), QString::fromUtf8(c.overdueText));
        EXPECT_EQ(vehicleStatusDotAccessibleName(c.status, true),
                  QStringLiteral("Status pojazdu: ") + QString::fromUtf8(c.overdueText));
    }
}

TEST(EventBars, ContentThresholds)
{
    // The time line also depends on the height: at 200 px wide it is dropped at a height of 25 and
    // shown at 30. The pair at 46 px differs only in the open end, which shows that a closed bar
    // never gets the arrow there.
    const struct {
        double width;
        double height;
        bool openEnded;
        BarContent expected;  // icon, title, time line, arrow
    } cases[] = {
        {29.9, 38, false, {false, false, false, false}},
        {30, 38, false, {true, false, false, false}},
        {60, 38, false, {true, false, false, false}},
        {73.9, 38, false, {true, false, false, false}},
        {74, 38, false, {true, true, false, false}},
        {100, 38, false, {true, true, false, false}},
        {167.9, 38, false, {true, true, false, false}},
        {168, 38, false, {true, true, true, false}},
        {200, 38, false, {true, true, true, false}},
        {200, 25, false, {true, true, false, false}},  // a two-lane bar has no time line
        {200, 30, false, {true, true, true, false}},
        {45.9, 38, true, {true, false, false, false}},
        {46, 38, true, {true, false, false, true}},
        {46, 38, false, {true, false, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(barContent(c.width, c.height, c.openEnded), c.expected)
            << c.width << " x " << c.height << (c.openEnded ? " open" : "");
    }
}

TEST(EventBars, TimeTextsAndTooltips)
{
    FleetEvent overdue =
        eventWithOrigin("p1", local(2026, 3, 10, 8), std::nullopt, FleetEventKind::issue);
    // The return was due three days before kNow and the event has no end, which together make it
    // overdue. The copy below moves only this date past kNow and gets the ordinary open-ended text
    // instead.
    overdue.expectedReturnAt = local(2026, 3, 15, 16, 30);
    FleetEvent notYetDue = overdue;
    notYetDue.expectedReturnAt = local(2026, 3, 25, 16, 30);
    // The form of the text depends on whether start and end share a calendar day. Within one day
    // only the hours are shown; across days both dates appear, joined by an arrow. An overdue
    // handover shows the missed deadline instead of its start.
    const struct {
        const char* name;
        FleetEvent event;
        const char* text;
    } cases[] = {
        {"same day", eventWithOrigin("a", local(2026, 3, 18, 10), local(2026, 3, 18, 14, 5)),
         "10:00 — 14:05"},
        {"two days", eventWithOrigin("b", local(2026, 3, 3, 10), local(2026, 3, 5, 8)),
         "3.03 10:00 → 5.03 08:00"},
        {"open", eventWithOrigin("c", local(2026, 3, 3, 10), std::nullopt),
         "od 3.03 10:00 — do odwołania"},
        {"overdue handover", overdue, "termin minął 15.03 16:30"},
        {"open handover not yet due", notYetDue, "od 10.03 08:00 — do odwołania"},
        // Midnight to midnight ends on another day.
        {"to the next midnight", eventWithOrigin("d", local(2026, 3, 18), local(2026, 3, 19)),
         "18.03 00:00 → 19.03 00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eventBarTimeText(c.event, kNow), QString::fromUtf8(c.text)) << c.name;
    }
    // The subtitle is set to show where the two texts differ: the tooltip gives it a line of its
    // own, while the accessible name leaves it out.
    FleetEvent withSubtitle = eventWithOrigin("e", local(2026, 3, 18, 10), local(2026, 3, 18, 12));
    withSubtitle.subtitle = "Anna";
    EXPECT_EQ(eventBarTooltipLines(withSubtitle, kNow),
              (QStringList{"Rezerwacja", "Tytuł e", "Anna", QString::fromUtf8("10:00 — 12:00")}));
    // For an overdue event the first tooltip line is the overdue label, in the place where other
    // events have the name of their kind.
    EXPECT_EQ(eventBarTooltipLines(overdue, kNow).front(), "Po terminie");
    // Read aloud: the label, the title and the time, without the subtitle.
    EXPECT_EQ(eventBarAccessibleName(withSubtitle, kNow),
              QString::fromUtf8("Rezerwacja, Tytuł e, 10:00 — 12:00"));
    EXPECT_EQ(eventBarAccessibleName(overdue, kNow),
              QString::fromUtf8("Po terminie, Tytuł p1, termin minął 15.03 16:30"));
    // The noun changes with the count in Polish, "zdarzenie" for one and "zdarzenia" for two, so
    // both forms are checked.
    EXPECT_EQ(hiddenEventsTooltip(1),
              QString::fromUtf8("Jeszcze 1 zdarzenie w tym terminie — przełącz na widok dnia, "
                                "żeby je zobaczyć"));
    EXPECT_TRUE(hiddenEventsTooltip(2).startsWith("Jeszcze 2 zdarzenia w tym terminie"));
}

TEST(EventBars, BoxesAndHitTesting)
{
    // A week of 7 × 100 px: two overlapping reservations (two lanes), a
    // handover that touches the first, and a one-minute event.
    const CalendarRange week = computeCalendarRange(kNow, kNow, CalendarScale::week);
    // The first two overlap on 17 March, which forces a second lane. The handover starts at the
    // very moment r1 ends; touching is not overlapping, so it can share the first lane with r1.
    const std::vector<FleetEvent> events{
        eventWithOrigin("r1", local(2026, 3, 16), local(2026, 3, 18)),
        eventWithOrigin("r2", local(2026, 3, 17), std::nullopt),
        eventWithOrigin("p1", local(2026, 3, 18), local(2026, 3, 19), FleetEventKind::issue),
        eventWithOrigin("tiny", local(2026, 3, 22, 12), local(2026, 3, 22, 12, 1)),
    };
    const LaneLayout layout = layoutLanes(events, week);
    // The heights and offsets expected below hold only for two lanes, so the test stops here if
    // the layout differs.
    ASSERT_EQ(layout.laneCount, 2);
    const std::vector<BarBox> boxes = barBoxes(layout, 700);
    // A fatal check, because the map below would quietly create an empty box for an id that is not
    // there.
    ASSERT_EQ(boxes.size(), 4u);
    std::map<QString, BarBox> byId;
    // A box refers to its event through an index into the placements of the layout. Looking boxes
    // up by event id keeps the checks independent of the order in which they are returned.
    for (const BarBox& box : boxes) {
        byId[layout.placements[size_t(box.placement)].event.id] = box;
    }
    // At 100 px a day, 16 to 18 March gives x 0 and width 200. Vertically, lane one covers 6 to 31
    // and lane two 35 to 60, leaving 4 px between them and 6 px at the bottom of a 66 px row.
    EXPECT_EQ(byId["r1"].rect, QRectF(0, 6, 200, 25));
    // An event without an end is drawn to the edge of the range: from 17 March at 100 px, 600 px
    // wide to reach 700.
    EXPECT_EQ(byId["r2"].rect, QRectF(100, 35, 600, 25));
    EXPECT_EQ(byId["p1"].rect, QRectF(200, 6, 100, 25));
    EXPECT_DOUBLE_EQ(byId["tiny"].rect.width(), 6);  // the 6 px minimum beats 0.006
    EXPECT_TRUE(byId["r1"].resizable);
    EXPECT_TRUE(byId["r2"].draggable);
    EXPECT_FALSE(byId["r2"].resizable);  // open-ended: moved only
    // Its origin is a protocol, not a reservation, so the calendar does not let it be dragged.
    EXPECT_FALSE(byId["p1"].draggable);

    // A hit names its bar by position in the list of boxes, not by placement or event, so the
    // expected index is looked up there. -1 is also the value of a hit on no bar.
    auto indexOf = [&](const QString& id) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (layout.placements[size_t(boxes[i].placement)].event.id == id) {
                return int(i);
            }
        }
        return -1;
    };
    // Points are measured from the left edge of the whole row, including the label cell, while
    // boxes, chip and fractions are measured from the start of the timeline. Adding this offset
    // converts between the two.
    const double x0 = kCalendarLabelWidth;
    // Covers x 650 to 690 and y 6 to 24 of the timeline. A point at height 10 hits it, whereas one
    // at height 40 is below it and reaches r2 in the second lane.
    const std::optional<QRectF> chip = QRectF(650, 6, 40, 18);
    // Right and bottom limits are exclusive: x 700 and y 66 already lie outside. A handle is
    // reported only on a resizable bar, so 2 px inside the left edge of r2 is still its body. The
    // fraction is the place along the timeline, for example 195 / 700, and is 0 for the status
    // cell and outside.
    const struct {
        const char* name;
        QPointF point;
        RowHit expected;
    } cases[] = {
        {"status cell", {10, 30}, {RowPart::statusCell, -1, 0}},
        {"left handle", {x0 + 3, 10}, {RowPart::startHandle, indexOf("r1"), 3 / 700.0}},
        {"body", {x0 + 100, 10}, {RowPart::bar, indexOf("r1"), 100 / 700.0}},
        {"right handle", {x0 + 195, 10}, {RowPart::endHandle, indexOf("r1"), 195 / 700.0}},
        // Where r1 ends p1 begins: the later bar wins.
        {"touching edge", {x0 + 200, 10}, {RowPart::bar, indexOf("p1"), 200 / 700.0}},
        {"open-ended bar has no handles",
         {x0 + 102, 40},
         {RowPart::bar, indexOf("r2"), 102 / 700.0}},
        {"the chip lies over the bar", {x0 + 660, 40}, {RowPart::bar, indexOf("r2"), 660 / 700.0}},
        {"chip", {x0 + 660, 10}, {RowPart::hiddenChip, -1, 660 / 700.0}},
        {"between lanes", {x0 + 400, 33}, {RowPart::empty, -1, 400 / 700.0}},
        {"below the bars", {x0 + 50, 64}, {RowPart::empty, -1, 50 / 700.0}},
        {"right of the timeline", {x0 + 700, 10}, {RowPart::none, -1, 0}},
        {"below the row", {x0 + 10, 66}, {RowPart::none, -1, 0}},
    };
    for (const auto& c : cases) {
        const RowHit hit = hitTestRow(boxes, chip, 700, c.point);
        EXPECT_EQ(hit.part, c.expected.part) << c.name;
        EXPECT_EQ(hit.bar, c.expected.bar) << c.name;
        EXPECT_NEAR(hit.fraction, c.expected.fraction, 1e-9) << c.name;
    }
}

// Follows one press to its end. Small movement stays a tap, larger movement becomes a drag, and a
// cancelled press releases as nothing.
TEST(EventBars, GestureTurnsPressesIntoTapsAndDrags)
{
    // Each step: press (mode or none), moves, then release or cancel.
    struct Step {
        double x;
    };
    // The press is at x 100, so distances are the last x minus 100: 140 gives 40 and 60 gives -40.
    // The jitter case reaches 104, exactly 4 away, and is still a tap. Once a drag has begun it
    // stays one, so returning to 100 is a drop with distance 0. Without a mode, even 200 px of
    // movement is a tap.
    const struct {
        const char* name;
        std::optional<DragMode> mode;
        std::vector<double> moves;
        bool cancel;
        BarGesture::Release release;
        std::optional<DragMode> modeAtEnd;
        double distance;
    } cases[] = {
        {"click", DragMode::move, {}, false, BarGesture::Release::tap, std::nullopt, 0},
        {"jitter within the slop",
         DragMode::move,
         {102, 97, 104},
         false,
         BarGesture::Release::tap,
         std::nullopt,
         0},
        {"drag counts from the press",
         DragMode::move,
         {103, 110, 140},
         false,
         BarGesture::Release::drop,
         DragMode::move,
         40},
        {"drag back to the left",
         DragMode::resizeStart,
         {90, 60},
         false,
         BarGesture::Release::drop,
         DragMode::resizeStart,
         -40},
        {"back to the start is still a drop",
         DragMode::resizeEnd,
         {120, 100},
         false,
         BarGesture::Release::drop,
         DragMode::resizeEnd,
         0},
        {"a bar that cannot move only taps",
         std::nullopt,
         {150, 300},
         false,
         BarGesture::Release::tap,
         std::nullopt,
         0},
        {"cancel mid-drag",
         DragMode::move,
         {150},
         true,
         BarGesture::Release::nothing,
         std::nullopt,
         0},
    };
    for (const auto& c : cases) {
        BarGesture gesture;
        gesture.press(2, c.mode, 100);
        for (double x : c.moves) {
            gesture.move(x, 4);
        }
        // Release is called after a cancel too, as it may happen with a real pointer, and must
        // then report nothing.
        if (c.cancel) {
            gesture.cancel();
        }
        // Release must come before the state checks. After a drop the mode and distance are still
        // readable, so the caller can commit the drag from them; after a tap or a cancel they are
        // cleared.
        EXPECT_EQ(gesture.release(), c.release) << c.name;
        EXPECT_EQ(gesture.state().mode, c.modeAtEnd) << c.name;
        EXPECT_DOUBLE_EQ(gesture.state().distance, c.distance) << c.name;
        EXPECT_FALSE(gesture.isPressed()) << c.name;
    }
}

// Keeps what the user sees during a drag in line with what is requested at the end: preview and
// commit get the same state, width and range and are held to the same expected times.
TEST(EventBars, DragPreviewAndCommitAgree)
{
    // A day view 960 px wide: 40 px an hour.
    const CalendarRange day = computeCalendarRange(kNow, kNow, CalendarScale::day);
    const FleetEvent closed = eventWithOrigin("r1", local(2026, 3, 18, 10), local(2026, 3, 18, 12));
    const FleetEvent open = eventWithOrigin("r2", local(2026, 3, 18, 10), std::nullopt);
    // Moves snap to half hours: -25 px is -37.5 minutes, which rounds to -30, so 10:00 becomes
    // 9:30. Moving shifts both ends by the same amount, while resizing leaves the other end where
    // it was.
    const struct {
        const char* name;
        FleetEvent event;
        DragMode mode;
        double distance;
        DateTime start;
        std::optional<DateTime> end;
    } cases[] = {
        {"move an hour on", closed, DragMode::move, 40, local(2026, 3, 18, 11),
         local(2026, 3, 18, 13)},
        {"move snaps to the half hour", closed, DragMode::move, -25, local(2026, 3, 18, 9, 30),
         local(2026, 3, 18, 11, 30)},
        {"start later", closed, DragMode::resizeStart, 20, local(2026, 3, 18, 10, 30),
         local(2026, 3, 18, 12)},
        {"end earlier", closed, DragMode::resizeEnd, -40, local(2026, 3, 18, 10),
         local(2026, 3, 18, 11)},
        {"open end stays open", open, DragMode::move, 80, local(2026, 3, 18, 12), std::nullopt},
    };
    for (const auto& c : cases) {
        DragState state;
        state.begin(c.mode);
        state.update(c.distance);
        const FleetEvent preview = dragPreview(c.event, state, 960, day);
        EXPECT_TRUE(preview.start.isAtSameMomentAs(c.start)) << c.name;
        EXPECT_EQ(preview.end.has_value(), c.end.has_value()) << c.name;
        if (c.end) {
            EXPECT_TRUE(preview.end->isAtSameMomentAs(*c.end)) << c.name;
        }
        // The request is optional, so its presence is checked fatally before it is dereferenced.
        const std::optional<RescheduleRequest> request = commitDrag(state, c.event, 960, day);
        ASSERT_TRUE(request) << c.name;
        EXPECT_TRUE(request->start.isAtSameMomentAs(c.start)) << c.name;
        EXPECT_EQ(request->end.has_value(), c.end.has_value()) << c.name;
    }
    // A state in which no drag has begun must return the event unchanged, so the preview can be
    // used for drawing at any time.
    DragState idle;
    EXPECT_EQ(dragPreview(closed, idle, 960, day), closed);
    // The preview of "do odwołania" keeps the words.
    DragState moving;
    moving.begin(DragMode::move);
    moving.update(40);
    EXPECT_TRUE(eventBarTimeText(dragPreview(open, moving, 960, day), kNow)
                    .endsWith(QString::fromUtf8("do odwołania")));
}

// Covers the panels beside the calendar: what is going on now, what comes next, and the wording
// and tones used for both.
TEST(SidePanels, CurrentUpcomingAndTexts)
{
    std::vector<FleetEvent> events;
    // Added in reverse order so that the expected f1 to f5 prove two things: upcoming events are
    // sorted by start, and the list stops after five of the seven.
    for (int i = 7; i >= 1; --i) {  // seven future events, latest first
        events.push_back(eventWithOrigin("f" + QString::number(i), local(2026, 3, 18 + i, 8),
                                         local(2026, 3, 18 + i, 9)));
    }
    events.push_back(
        eventWithOrigin("now", local(2026, 3, 18, 9), std::nullopt, FleetEventKind::blocked));
    events.push_back(eventWithOrigin("past", local(2026, 3, 1), local(2026, 3, 2)));
    // An end is exclusive: an event that ends exactly at now is no longer current, and having
    // started already it is not upcoming either.
    events.push_back(eventWithOrigin("endsNow", local(2026, 3, 17), kNow));

    EXPECT_EQ(idsOf(currentEvents(events, kNow)), std::vector<QString>{"now"});
    EXPECT_EQ(idsOf(upcomingEvents(events, kNow)),
              (std::vector<QString>{"f1", "f2", "f3", "f4", "f5"}));
    EXPECT_TRUE(upcomingEvents({}, kNow).empty());

    EXPECT_EQ(panelRangeText(eventWithOrigin("a", local(2026, 3, 3, 10), local(2026, 3, 5, 8))),
              QString::fromUtf8("3.03, 10:00 → 5.03, 08:00"));
    EXPECT_EQ(panelRangeText(eventWithOrigin("b", local(2026, 3, 3, 10), std::nullopt)),
              QString::fromUtf8("3.03, 10:00 — do odwołania"));
    EXPECT_EQ(termText(local(2026, 3, 3, 10), std::nullopt),
              QString::fromUtf8("3 marca 2026, 10:00 — do odwołania"));
    EXPECT_EQ(termText(local(2026, 3, 3, 10), local(2026, 3, 4, 11)),
              QString::fromUtf8("3 marca 2026, 10:00 → 4 marca 2026, 11:00"));

    // The result is 8:00 on the following calendar day, even when 8:00 today is still ahead, as at
    // midnight on the 18th. The last case crosses the end of a month.
    const struct {
        DateTime now;
        DateTime expected;
    } mornings[] = {
        {local(2026, 3, 18, 23, 30), local(2026, 3, 19, 8)},
        {local(2026, 3, 18, 0, 0), local(2026, 3, 19, 8)},
        {local(2026, 3, 31, 12), local(2026, 4, 1, 8)},
    };
    for (const auto& m : mornings) {
        EXPECT_TRUE(nextMorning(m.now).isAtSameMomentAs(m.expected))
            << m.now.toString().toStdString();
    }

    FleetEvent overdue =
        eventWithOrigin("p", local(2026, 3, 10), std::nullopt, FleetEventKind::issue);
    overdue.expectedReturnAt = local(2026, 3, 15);
    // An overdue issue takes the danger tone in place of the info tone of an ordinary issue. The
    // other tones follow from the kind alone.
    const struct {
        FleetEvent event;
        StatusTone tone;
    } tones[] = {
        {overdue, StatusTone::danger},
        {eventWithOrigin("i", local(2026, 3, 10), local(2026, 3, 20), FleetEventKind::issue),
         StatusTone::info},
        {eventWithOrigin("r", local(2026, 3, 10), std::nullopt), StatusTone::success},
        {eventWithOrigin("s", local(2026, 3, 10), std::nullopt, FleetEventKind::service),
         StatusTone::warning},
        {eventWithOrigin("b", local(2026, 3, 10), std::nullopt, FleetEventKind::blocked),
         StatusTone::neutral},
    };
    for (const auto& t : tones) {
        EXPECT_EQ(eventPillTone(t.event, kNow), t.tone) << t.event.id.toStdString();
    }
}

// Fills a new form from defaults or an existing event. With nothing given it takes the first
// vehicle and the next morning after kNow, 19 March at 8:00, and ends one day later.
TEST(ReservationForm, InitialValues)
{
    const std::vector<Vehicle> vehicles{vehicle("v1", "WA1"), vehicle("v2", "WA2")};
    FleetEvent service =
        eventWithOrigin("s", local(2026, 3, 20, 9), std::nullopt, FleetEventKind::service, "v2");
    service.clientId = "c1";
    FleetEvent issue =
        eventWithOrigin("p", local(2026, 3, 20, 9), local(2026, 3, 21), FleetEventKind::issue);
    // The columns up to the event are the inputs. A given start moves the default end with it, 25
    // March 14:00 to 26 March 14:00. Editing takes the values of the event, so an open end stays
    // open and gets no default day. The form has no kind for an issue, which therefore appears as
    // a reservation.
    const struct {
        const char* name;
        std::vector<Vehicle> vehicles;
        std::optional<QString> vehicle;
        std::optional<DateTime> start;
        std::optional<FleetEvent> event;
        ReservationForm expected;
    } cases[] = {
        {"plain new",
         vehicles,
         {},
         {},
         {},
         {ReservationKind::reservation, "v1", {}, local(2026, 3, 19, 8), local(2026, 3, 20, 8)}},
        {"given car and start",
         vehicles,
         "v2",
         local(2026, 3, 25, 14),
         {},
         {ReservationKind::reservation, "v2", {}, local(2026, 3, 25, 14), local(2026, 3, 26, 14)}},
        {"no vehicles",
         {},
         {},
         {},
         {},
         {ReservationKind::reservation, {}, {}, local(2026, 3, 19, 8), local(2026, 3, 20, 8)}},
        {"edit an open service",
         vehicles,
         {},
         {},
         service,
         {ReservationKind::service, "v2", "c1", local(2026, 3, 20, 9), std::nullopt}},
        {"an issue maps to a reservation",
         vehicles,
         {},
         {},
         issue,
         {ReservationKind::reservation, "v1", {}, local(2026, 3, 20, 9), local(2026, 3, 21)}},
    };
    for (const auto& c : cases) {
        const ReservationForm form =
            initialReservationForm(c.vehicles, kNow, c.vehicle, c.start, c.event);
        EXPECT_EQ(form.kind, c.expected.kind) << c.name;
        EXPECT_EQ(form.vehicleId, c.expected.vehicleId) << c.name;
        EXPECT_EQ(form.clientId, c.expected.clientId) << c.name;
        EXPECT_TRUE(form.start.isAtSameMomentAs(c.expected.start)) << c.name;
        EXPECT_EQ(form.end.has_value(), c.expected.end.has_value()) << c.name;
        // Both ends must exist before they are dereferenced; a mismatch has already been reported
        // by the check above.
        if (form.end && c.expected.end) {
            EXPECT_TRUE(form.end->isAtSameMomentAs(*c.expected.end)) << c.name;
        }
    }
}

// Shows how changing one field affects the others, then which forms are valid and which can be
// saved. The edit functions return a changed copy, so the same starting form serves throughout.
TEST(ReservationForm, FieldChangesAndValidity)
{
    ReservationForm form{
        ReservationKind::reservation, "v1", {}, local(2026, 3, 19, 8), local(2026, 3, 21, 8)};
    const ReservationForm moved = withStart(form, local(2026, 3, 22, 8));
    EXPECT_TRUE(moved.end->isAtSameMomentAs(local(2026, 3, 24, 8)));  // keeps two days
    // Changing the end never moves the start, not even when the end falls before it. Such a form
    // can exist, and the validity check below is what rejects it.
    const ReservationForm endMoved = withEnd(form, local(2026, 3, 20, 8));
    EXPECT_TRUE(endMoved.start.isAtSameMomentAs(form.start));
    const ReservationForm open = withOpenEnd(form, true);
    EXPECT_FALSE(open.end);
    EXPECT_FALSE(withStart(open, local(2026, 3, 25)).end);  // an open end stays open
    // The earlier end of 21 March was lost when the form was opened, so closing it again gives
    // start plus one day, 20 March.
    EXPECT_TRUE(withOpenEnd(open, false).end->isAtSameMomentAs(local(2026, 3, 20, 8)));

    // A period is valid when it is open or ends strictly after it starts. Saving also needs a
    // vehicle, no conflicts and no save in progress, so the last three cases are valid but cannot
    // be saved.
    const struct {
        const char* name;
        ReservationForm form;
        bool saving;
        bool conflictsEmpty;
        bool valid;
        bool canSave;
    } cases[] = {
        {"fine", form, false, true, true, true},
        {"open end", open, false, true, true, true},
        {"end equals start", withEnd(form, form.start), false, true, false, false},
        {"end before start", withEnd(form, local(2026, 3, 18)), false, true, false, false},
        {"saving", form, true, true, true, false},
        {"conflict", form, false, false, true, false},
        {"no vehicle", ReservationForm{ReservationKind::reservation, {}, {}, form.start, form.end},
         false, true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPeriodValid(c.form), c.valid) << c.name;
        EXPECT_EQ(canSaveReservation(c.form, c.saving, c.conflictsEmpty), c.canSave) << c.name;
    }
}

// Looks for clashes between the form's period and existing events, first for the chosen vehicle
// and then for every vehicle in the list.
TEST(ReservationForm, AvailabilityAndConflictBox)
{
    const std::vector<Vehicle> vehicles{vehicle("v1", "WA1"), vehicle("v2", "WA2")};
    // The form runs from 20 to 21 March, 8:00 to 8:00. The second event starts at the moment the
    // form ends and so does not clash; the third has no end and blocks v2 from 1 March on.
    std::vector<FleetEvent> events{
        eventWithOrigin("r:edited", local(2026, 3, 20, 8), local(2026, 3, 21, 8),
                        FleetEventKind::reservation, "v1"),
        eventWithOrigin("touch", local(2026, 3, 21, 8), local(2026, 3, 22),
                        FleetEventKind::reservation, "v2"),
        eventWithOrigin("p:open", local(2026, 3, 1), std::nullopt, FleetEventKind::issue, "v2"),
    };
    const ReservationForm form{
        ReservationKind::reservation, "v1", {}, local(2026, 3, 20, 8), local(2026, 3, 21, 8)};
    // The edited reservation never conflicts with itself.
    EXPECT_TRUE(formConflicts(form, events, QString("r:edited")).isEmpty());
    EXPECT_EQ(idsOf(formConflicts(form, events, std::nullopt).events),
              std::vector<QString>{"r:edited"});
    // Without a vehicle there is nothing to compare against, so the result is empty rather than
    // the conflicts of all vehicles.
    ReservationForm none = form;
    none.vehicleId.reset();
    EXPECT_TRUE(formConflicts(none, events, std::nullopt).isEmpty());

    // The vehicle chosen in the form does not limit this list: v2 is checked for the same period
    // although the form names v1. Results come in the order of the vehicles.
    std::vector<VehicleAvailability> availability =
        vehicleAvailability(vehicles, events, form, QString("r:edited"));
    ASSERT_EQ(availability.size(), 2u);
    EXPECT_TRUE(availability[0].free);
    EXPECT_FALSE(availability[1].free);
    EXPECT_EQ(idsOf(availability[1].conflicts), std::vector<QString>{"p:open"});
    EXPECT_EQ(freeVehiclesLine(availability),
              (FreeVehiclesLine{QString::fromUtf8("W tym terminie wolne: 1 z 2."), false}));
    // The line counts the free flags, so changing one is enough to reach the state with no free
    // vehicle. That state sets the second field to true; an empty fleet does not, and gets its own
    // sentence.
    availability[0].free = false;
    EXPECT_EQ(freeVehiclesLine(availability),
              (FreeVehiclesLine{QString::fromUtf8("W tym terminie wolne: 0 z 2."), true}));
    EXPECT_EQ(
        freeVehiclesLine({}),
        (FreeVehiclesLine{QString::fromUtf8("Nie masz jeszcze żadnych pojazdów w bazie."), false}));

    std::vector<FleetEvent> five;
    // Built latest first, with c3 left open. The output shows sorting by start, at most three
    // events, and the rest as a number: 5 - 3 = 2. The explicit optional gives both branches of
    // the conditional a common type.
    for (int i = 5; i >= 1; --i) {
        five.push_back(
            eventWithOrigin("c" + QString::number(i), local(2026, 3, i, 10),
                            i == 3 ? std::nullopt : std::optional(local(2026, 3, i, 12))));
    }
    EXPECT_EQ(conflictWarningLines(five),
              (QStringList{QString::fromUtf8("• Tytuł c1 — 1 mar, 10:00 → 1 mar, 12:00"),
                           QString::fromUtf8("• Tytuł c2 — 2 mar, 10:00 → 2 mar, 12:00"),
                           QString::fromUtf8("• Tytuł c3 — 3 mar, 10:00 (do odwołania)"),
                           QString::fromUtf8("…i jeszcze 2")}));
}

TEST(ReservationForm, TitlesPickersAndNotes)
{
    const std::vector<Client> clients{client("c1", "Anna Nowak")};
    // A trimmed description wins. Otherwise a reservation uses the client's name, and falls back
    // to the name of its kind if there is no client or the id is unknown. Service ignores the
    // client, as the case with c1 shows.
    const struct {
        ReservationKind kind;
        const char* description;
        std::optional<QString> clientId;
        const char* title;
    } titles[] = {
        {ReservationKind::reservation, "  weekend ", "c1", "weekend"},
        {ReservationKind::reservation, "   ", "c1", "Anna Nowak"},
        {ReservationKind::reservation, "", std::nullopt, "Rezerwacja"},
        {ReservationKind::reservation, "", "gone", "Rezerwacja"},
        {ReservationKind::service, "", "c1", "Serwis"},
        {ReservationKind::blocked, "", std::nullopt, "Niedostępny"},
    };
    for (const auto& t : titles) {
        EXPECT_EQ(reservationTitle(t.kind, QString::fromUtf8(t.description), t.clientId, clients),
                  QString::fromUtf8(t.title));
    }
    EXPECT_EQ(reservationKindTexts(ReservationKind::reservation).descriptionLabel,
              "Opis (opcjonalny)");
    EXPECT_EQ(reservationKindTexts(ReservationKind::blocked).descriptionHint,
              QString::fromUtf8("np. auto po szkodzie"));

    // The range depends on the year alone: from 1 January of the previous year to 1 January two
    // years ahead.
    EXPECT_EQ(datePickerBounds(local(2026, 6, 1)),
              (DateBounds{QDate(2025, 1, 1), QDate(2028, 1, 1)}));
    // The extra 17 seconds show that picking a date or a time drops seconds and gives a whole
    // minute.
    const DateTime value =
        DateTime::fromSecsSinceEpoch(local(2026, 3, 20, 14, 35).secsSinceEpoch() + 17);
    // In Warsaw the clocks go forward on 29 March 2026. The clock time of 14:35 must survive, so
    // the date has to be replaced; adding nine times 24 hours would give 15:35.
    EXPECT_TRUE(
        withPickedDate(value, QDate(2026, 3, 29)).isAtSameMomentAs(local(2026, 3, 29, 14, 35)));
    EXPECT_TRUE(withPickedTime(value, 7, 5).isAtSameMomentAs(local(2026, 3, 20, 7, 5)));

    // The flag marks a deliberate clearing, and is set only if the old notes had been loaded and
    // are now blank. A blank field that was never loaded must not count as clearing, or saving
    // could erase notes the user has not seen. Spaces alone count as blank.
    const struct {
        const char* name;
        bool loaded;
        const char* typed;
        NotesChange expected;
    } notes[] = {
        {"loaded and kept", true, "Kluczyki w recepcji", {"Kluczyki w recepcji", false}},
        {"loaded and emptied", true, "  ", {std::nullopt, true}},
        {"not loaded, untouched", false, "", {std::nullopt, false}},
        {"not loaded, typed", false, "nowe", {"nowe", false}},
    };
    for (const auto& n : notes) {
        EXPECT_EQ(notesChange(n.loaded, QString::fromUtf8(n.typed)), n.expected) << n.name;
    }
}
