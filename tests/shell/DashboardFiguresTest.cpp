/*
 * Checks the functions that turn protocols and fleet events into the texts, counts and shapes of
 * the dashboard. The helpers build small records, and each function gets the current time as an
 * argument, so the results do not depend on the day of the run. Many cases sit right at a border:
 * midnight, the end of a month, a clock change or a rounding half. The last test runs the
 * incremental tally through a chain of list changes and compares it after each one with the
 * whole-list functions tested before it.
 */
#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/ProtocolListTally.h"
#include "store/records/Companions.h"
#include "support/Printers.h"
#include "support/RecordFactory.h"
#include "views/theme/ThemeColors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>

using namespace welmora::shell;
using welmora::fleet::FleetEvent;
using welmora::fleet::FleetSnapshot;
using welmora::store::FleetEventKind;
using welmora::store::ProtocolKind;
using welmora::store::ProtocolsCompanion;
using welmora::store::ProtocolStatus;
using welmora::store::Vehicle;
using welmora::store::VehicleFleetStatus;
using welmora::store::VehiclesCompanion;
using welmora::test::recordOf;

// Local times are Warsaw's (TZ is set by ctest): the clocks go forward on
// 29 March 2026 and back on 25 October 2026.
namespace {

// Builds a protocol record by way of an insert row. The creation time also serves as the update
// time, and vehicle and client are the same for all, so the tests tell protocols apart by id,
// time, status and expected return only.
Protocol protocol(const QString& id, DateTime created,
                  ProtocolStatus status = ProtocolStatus::finalized,
                  std::optional<DateTime> expectedReturn = std::nullopt)
{
    auto row = ProtocolsCompanion::insert(id, created, created, "v1", "c1", ProtocolKind::issue,
                                          "WYD/2026/" + id);
    row.setStatus(status);
    // Left unset when no date is given; the cases with an undetermined return rely on that.
    if (expectedReturn) {
        row.setExpectedReturnAt(*expectedReturn);
    }
    return recordOf<Protocol>(row);
}

Vehicle vehicle(const QString& id)
{
    const DateTime t = DateTime::local(2026, 1, 1);
    return recordOf<Vehicle>(VehiclesCompanion::insert(id, t, t, "WX " + id));
}

// An event without an end goes on indefinitely once it has begun, which the status counts below
// make use of.
FleetEvent event(const QString& vehicleId, FleetEventKind kind, DateTime start,
                 std::optional<DateTime> end = std::nullopt)
{
    FleetEvent e;
    // Made of vehicle and start only, so two events of one vehicle with the same start share an
    // id, as those of "a" do in the status test.
    e.id = "e:" + vehicleId + QString::number(start.secsSinceEpoch());
    e.vehicleId = vehicleId;
    e.kind = kind;
    e.start = start;
    e.end = end;
    e.title = "Rezerwacja " + vehicleId;
    return e;
}

}  // namespace

TEST(DashboardHeader, GreetingByHourAndPolishDate)
{
    // Both sides of each border: night runs through hour 4, day from 5 through 17, evening from
    // 18.
    const std::pair<int, const char*> cases[] = {
        {0, "Nocna zmiana"}, {4, "Nocna zmiana"},   {5, "Dzień dobry"},
        {17, "Dzień dobry"}, {18, "Dobry wieczór"}, {23, "Dobry wieczór"},
    };
    for (const auto& [hour, text] : cases) {
        EXPECT_EQ(greetingFor(hour), QString::fromUtf8(text)) << hour;
    }
    // The month stands in the genitive, "marca" and not "marzec", and the day has no leading zero.
    EXPECT_EQ(headerDateText(QDate(2026, 3, 14)), "sobota, 14 marca");
    EXPECT_EQ(headerDateText(QDate(2026, 12, 1)), "wtorek, 1 grudnia");
}

TEST(DashboardOnboarding, ChipsTakeTheFormOfTheirCount)
{
    // An unknown count shows an ellipsis with the plural used for many, which differs from a known
    // 0.
    const std::pair<std::optional<qint64>, const char*> vehicles[] = {
        {std::nullopt, "… pojazdów w bazie"},
        {0, "0 pojazdów w bazie"},
        {1, "1 pojazd w bazie"},
        {2, "2 pojazdy w bazie"},
        {5, "5 pojazdów w bazie"},
    };
    for (const auto& [n, text] : vehicles) {
        EXPECT_EQ(vehicleChipText(n), QString::fromUtf8(text));
    }
    // The numbers 12 and 22 both end in 2 but take different forms: the teens go with "klientów",
    // while 22 goes with "klienci" like 3.
    const std::pair<std::optional<qint64>, const char*> clients[] = {
        {std::nullopt, "… klientów w bazie"}, {1, "1 klient w bazie"},    {3, "3 klienci w bazie"},
        {12, "12 klientów w bazie"},          {22, "22 klienci w bazie"},
    };
    for (const auto& [n, text] : clients) {
        EXPECT_EQ(clientChipText(n), QString::fromUtf8(text));
    }
}

TEST(DashboardMonthKpis, CountsThisAndThePreviousCalendarMonth)
{
    struct Case {
        const char* what;
        DateTime now;
        std::vector<DateTime> created;
        MonthKpis kpis;
    };
    // The expected figures are this month, the previous month and drafts. In the first case 1
    // January gives the 1, the first and the last minute of December give the 2, and 30 November
    // as well as January of the year before fall outside.
    const Case cases[] = {
        {"January compares with December before it",
         DateTime::local(2026, 1, 10, 12, 0),
         {DateTime::local(2026, 1, 1, 0, 0), DateTime::local(2025, 12, 31, 23, 59),
          DateTime::local(2025, 12, 1, 0, 0), DateTime::local(2025, 11, 30, 23, 59),
          DateTime::local(2025, 1, 5, 12, 0)},
         {1, 2, 0}},
        // The first minutes of April in Warsaw are still March in UTC.
        {"months are local",
         DateTime::local(2026, 4, 1, 0, 30),
         {DateTime::local(2026, 4, 1, 0, 10), DateTime::local(2026, 3, 31, 23, 50)},
         {1, 1, 0}},
        {"the same month of last year does not count",
         DateTime::local(2026, 3, 14),
         {DateTime::local(2025, 3, 14)},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<Protocol> list;
        for (size_t i = 0; i < c.created.size(); ++i) {
            list.push_back(protocol(QString::number(i), c.created[i]));
        }
        EXPECT_EQ(monthKpis(list, c.now), c.kpis) << c.what;
    }
    const DateTime now = DateTime::local(2026, 3, 14);
    // Drafts are counted whatever their month: the one of 2024 is in, and only the finalized "c"
    // is left out, which gives 2.
    const std::vector<Protocol> drafts = {
        protocol("a", DateTime::local(2024, 1, 1), ProtocolStatus::draft),
        protocol("b", now, ProtocolStatus::draft), protocol("c", now)};
    EXPECT_EQ(monthKpis(drafts, now).drafts, 2);
}

TEST(DashboardMonthKpis, DeltaTextAndTrend)
{
    // The first argument is this month, the second the previous one: 5 against 2 gives +3 and a
    // rising trend. Equal counts get words instead of a "+0".
    EXPECT_EQ(monthDelta(4, 4), (KpiDelta{"bez zmian vs poprzedni miesiąc", Trend::none}));
    EXPECT_EQ(monthDelta(5, 2), (KpiDelta{"+3 vs poprzedni miesiąc", Trend::up}));
    EXPECT_EQ(monthDelta(1, 3), (KpiDelta{"-2 vs poprzedni miesiąc", Trend::down}));
    EXPECT_EQ(monthDelta(0, 0).trend, Trend::none);
}

TEST(DashboardAttention, OrderKindsAndSummary)
{
    const DateTime now = DateTime::local(2026, 3, 14, 12, 0);
    // The repository's order: with an expected return first, earliest first.
    const std::vector<Protocol> open = {
        protocol("late2", DateTime::local(2026, 3, 1), ProtocolStatus::finalized,
                 DateTime::local(2026, 3, 10, 9, 0)),
        protocol("lateToday", DateTime::local(2026, 3, 2), ProtocolStatus::finalized,
                 DateTime::local(2026, 3, 14, 8, 0)),
        protocol("tomorrow", DateTime::local(2026, 3, 3), ProtocolStatus::finalized,
                 DateTime::local(2026, 3, 15, 18, 0)),
        protocol("inTwoDays", DateTime::local(2026, 3, 4), ProtocolStatus::finalized,
                 DateTime::local(2026, 3, 16, 0, 0)),
        protocol("noDate", DateTime::local(2026, 3, 5)),
    };
    // The older draft stands first here, so the order newDraft, oldDraft in the result can't come
    // from merely keeping the order of the list.
    const std::vector<Protocol> all = {
        protocol("oldDraft", DateTime::local(2026, 3, 1), ProtocolStatus::draft),
        protocol("closed", DateTime::local(2026, 3, 2)),
        protocol("newDraft", DateTime::local(2026, 3, 13), ProtocolStatus::draft),
    };
    const std::vector<AttentionEntry> entries = attentionEntries(open, all, now);
    QStringList ids;
    for (const AttentionEntry& e : entries) {
        // Id and priority are joined so that one comparison covers the selection, the order and
        // the rank of the entries.
        ids << e.protocol.id() + ":" + QString::number(e.priority);
    }
    // "lateToday" was due at 8:00 and it is noon, so it is overdue on the very day. "tomorrow" is
    // soon, while "inTwoDays" is left out: it is due only 36 hours from now, but on the second
    // calendar day. The finalized "closed" gives no entry from the full list. Within a priority
    // the open protocols keep their given order, and the drafts come newest first.
    EXPECT_EQ(ids, QStringList({"late2:0", "lateToday:0", "tomorrow:1", "noDate:1", "newDraft:2",
                                "oldDraft:2"}));
    EXPECT_EQ(entries[1].kind, AttentionKind::overdueReturn);
    // A protocol without an expected return is treated as due soon, so it does not drop out of the
    // list.
    EXPECT_EQ(entries[3].kind, AttentionKind::returnSoon);
    EXPECT_EQ(attentionSummary(entries), "2 przeterminowane · 2 zwroty wkrótce · 2 szkice");

    const std::vector<Protocol> oneEach = {open[0], open[2]};
    // With one entry in each group the nouns and adjectives change to the singular.
    EXPECT_EQ(attentionSummary(attentionEntries(oneEach, {all[0]}, now)),
              "1 przeterminowany · 1 zwrot wkrótce · 1 szkic");
    // A group without entries disappears together with its separator; with no entries at all the
    // text is empty.
    EXPECT_EQ(attentionSummary(attentionEntries({}, all, now)), "2 szkice");
    EXPECT_EQ(attentionSummary({}), "");
}

TEST(DashboardChart, DailyCountsByCalendarDayAlsoAcrossClockChanges)
{
    struct Case {
        const char* what;
        DateTime now;
        DateTime created;
        int slot;  // -1: not counted
    };
    // Slot 13 is today and slot 0 the day 13 calendar days before. For 5 April the window starts
    // on 23 March; 312 hours back from midnight would be 22 March, 23:00, and would wrongly take
    // in the 23:30 of that day. For 31 October the same sum gives 18 October, 01:00, and would
    // lose the protocol of 00:30.
    const Case cases[] = {
        {"now itself", DateTime::local(2026, 3, 14, 12, 0), DateTime::local(2026, 3, 14, 11, 0),
         13},
        {"midnight today", DateTime::local(2026, 3, 14, 12, 0), DateTime::local(2026, 3, 14, 0, 0),
         13},
        {"23:59 yesterday", DateTime::local(2026, 3, 14, 12, 0),
         DateTime::local(2026, 3, 13, 23, 59), 12},
        {"first day of the window", DateTime::local(2026, 3, 14, 12, 0),
         DateTime::local(2026, 3, 1, 0, 0), 0},
        {"14 days ago", DateTime::local(2026, 3, 14, 12, 0), DateTime::local(2026, 2, 28, 23, 59),
         -1},
        {"a later day", DateTime::local(2026, 3, 14, 12, 0), DateTime::local(2026, 3, 15, 0, 0),
         -1},
        // A window holding the spring change is 13 days and 23 hours long; a
        // fixed 13 x 24 hours from midnight would start an hour early and push
        // every day before the change one slot down.
        {"spring: first day", DateTime::local(2026, 4, 5, 10, 0),
         DateTime::local(2026, 3, 23, 0, 30), 0},
        {"spring: before the change", DateTime::local(2026, 4, 5, 10, 0),
         DateTime::local(2026, 3, 28, 23, 30), 5},
        {"spring: the day of the change", DateTime::local(2026, 4, 5, 10, 0),
         DateTime::local(2026, 3, 29, 1, 30), 6},
        {"spring: the day before the window", DateTime::local(2026, 4, 5, 10, 0),
         DateTime::local(2026, 3, 22, 23, 30), -1},
        // In autumn the window is an hour longer than 13 x 24 hours.
        {"autumn: first day", DateTime::local(2026, 10, 31, 10, 0),
         DateTime::local(2026, 10, 18, 0, 30), 0},
        {"autumn: the day of the change", DateTime::local(2026, 10, 31, 10, 0),
         DateTime::local(2026, 10, 25, 23, 30), 7},
        {"autumn: today after the change", DateTime::local(2026, 10, 26, 0, 10),
         DateTime::local(2026, 10, 26, 0, 5), 13},
        {"autumn: yesterday, the change", DateTime::local(2026, 10, 26, 0, 10),
         DateTime::local(2026, 10, 25, 0, 30), 12},
    };
    for (const Case& c : cases) {
        const DailyCounts counts = dailyCounts({protocol("p", c.created)}, c.now);
        // The whole array is compared, so a protocol counted in a second slot is noticed as well
        // as one in the wrong slot. For slot -1 all 14 counts stay zero.
        DailyCounts expected{};
        if (c.slot >= 0) {
            expected[size_t(c.slot)] = 1;
        }
        EXPECT_EQ(counts, expected) << c.what;
    }
    // Also across the clock change the first day is a plain calendar step of 13 days back.
    EXPECT_EQ(chartFirstDay(DateTime::local(2026, 4, 5, 10, 0)), QDate(2026, 3, 23));
}

TEST(DashboardChart, TotalTodayAndDrafts)
{
    const DateTime now = DateTime::local(2026, 3, 14, 12, 0);
    const DailyCounts counts = dailyCounts(
        {protocol("a", now),
         protocol("b", DateTime::local(2026, 3, 14, 1, 0), ProtocolStatus::draft),
         protocol("c", DateTime::local(2026, 3, 10)), protocol("d", DateTime::local(2026, 1, 1))},
        now);
    // The protocol of January lies before the window, so three of the four count. The draft counts
    // like any other, which makes today's slot 2.
    EXPECT_EQ(sumCounts(counts), 3);
    EXPECT_EQ(counts.back(), 2);
}

TEST(DashboardChart, BarGeometry)
{
    // Only two days have protocols, so one set of counts covers the highest bar, a bar of half its
    // height and the empty days.
    DailyCounts counts{};
    counts[3] = 2;
    counts[13] = 4;
    const std::vector<ChartSlot> full = chartSlots(counts, 700, 140, 1.0);
    ASSERT_EQ(full.size(), 14u);
    // Slot 50 wide: bar 28 wide, centred at 25 + 50 i.
    EXPECT_DOUBLE_EQ(full[13].rect.width(), 18);  // 0.56 x 50 = 28, held at 18
    // The highest count sets the scale and fills 0.86 of the height: 4 gives 120.4 of 140, and 2
    // gives 60.2.
    EXPECT_DOUBLE_EQ(full[13].rect.height(), 0.86 * 140);
    EXPECT_DOUBLE_EQ(full[13].rect.bottom(), 140);
    EXPECT_DOUBLE_EQ(full[13].rect.center().x(), 675);
    EXPECT_TRUE(full[13].today);
    EXPECT_DOUBLE_EQ(full[3].rect.height(), 0.5 * 0.86 * 140);
    // A day with a count of zero gets no bar but a point, centred in its slot and 2 above the
    // bottom edge.
    EXPECT_FALSE(full[0].bar);
    EXPECT_EQ(full[0].point, QPointF(25, 138));

    // The last argument is the progress of the growth: at 0.5 the highest bar has half of its
    // final height, 60.2.
    EXPECT_DOUBLE_EQ(chartSlots(counts, 700, 140, 0.5)[13].rect.height(), 0.5 * 0.86 * 140);
    // Slots of 2 would give a bar of 1.12, which is raised to the least width of 3.
    EXPECT_DOUBLE_EQ(chartSlots(counts, 28, 140, 1)[13].rect.width(), 3);
    // Slots of 20 give 11.2, between the limits 3 and 18, so here the plain share of the slot
    // holds.
    EXPECT_DOUBLE_EQ(chartSlots(counts, 280, 140, 1)[13].rect.width(), 0.56 * 20);
    // With all counts at zero there is no highest count to divide by, and still each slot must
    // come out without a bar.
    for (const ChartSlot& slot : chartSlots(DailyCounts{}, 700, 140, 1)) {
        EXPECT_FALSE(slot.bar);
    }
}

TEST(DashboardFleet, StatusCountsAndUtilisation)
{
    const DateTime now = DateTime::local(2026, 3, 14, 12, 0);
    FleetSnapshot snapshot;
    snapshot.vehicles = {vehicle("a"), vehicle("b"), vehicle("c"), vehicle("d"), vehicle("e")};
    // Several events of one vehicle run at the same time here, to show which of them decides its
    // status.
    snapshot.events = {
        event("a", FleetEventKind::issue, now.addSecs(-3600)),
        event("a", FleetEventKind::service, now.addSecs(-3600), now.addSecs(3600)),
        event("b", FleetEventKind::reservation, now.addSecs(-60), now.addSecs(60)),
        event("c", FleetEventKind::blocked, now.addSecs(-60)),
        event("c", FleetEventKind::service, now.addSecs(-60)),
        event("d", FleetEventKind::blocked, now.addSecs(-60)),
        // Not yet begun, and a vehicle not in the snapshot.
        event("e", FleetEventKind::issue, now.addSecs(60)),
        event("x", FleetEventKind::issue, now.addSecs(-60)),
    };
    // Each vehicle counts once. As "d" is blocked, "c" must be the one in service, and so "a" must
    // be the issued one: an issue goes before a service, and a service before a block. "e" counts
    // as available until its issue begins, and "x" adds nothing because it is no vehicle of the
    // snapshot.
    const StatusCounts counts = statusCounts(snapshot, now);
    EXPECT_EQ(counts, (StatusCounts{1, 1, 1, 1, 1}));

    struct Case {
        StatusCounts counts;
        std::optional<int> utilisation;
    };
    // The last of the five counts is left out of the base: {3, 17, 0, 0, 5} is 17 of 20, not 17 of
    // 25. If nothing remains to divide by, there is no percentage at all rather than 0.
    const Case cases[] = {
        {{1, 1, 1, 0, 1}, 67},                                   // one each of four: 2 of 3
        {{3, 17, 0, 0, 5}, 85},                                  // 17 of 20
        {{16, 4, 0, 0, 0}, 20},          {{1, 7, 0, 0, 0}, 88},  // 87.5 rounds up
        {{7, 1, 0, 0, 0}, 13},                                   // 12.5 rounds up
        {{0, 0, 0, 0, 3}, std::nullopt},                         // all unavailable
        {{0, 0, 0, 0, 0}, std::nullopt}, {{0, 1, 1, 1, 0}, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utilisationPercent(c.counts), c.utilisation);
    }
    EXPECT_EQ(sharePercent(1, 4), 25);
    // 12.5 rounds up to 13, the same way as the utilisation does.
    EXPECT_EQ(sharePercent(1, 8), 13);
    EXPECT_EQ(sharePercent(2, 3), 67);
    // An empty total gives 0 and no division by zero; here, unlike with the utilisation, the
    // result is always a number.
    EXPECT_EQ(sharePercent(0, 0), 0);
}

TEST(DashboardFleet, DonutSegmentsAndArcs)
{
    namespace c = welmora::views::theme::colors;
    // The fourth status has no vehicles and gets no segment. The colour belongs to the status and
    // not to the place in the result, so the last of the four segments has the colour of the fifth
    // status.
    const StatusCounts counts{1, 1, 1, 0, 1};
    const std::vector<DonutSegment> segments = donutSegments(counts);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[0], (DonutSegment{0.25, c::success}));
    EXPECT_EQ(segments[2], (DonutSegment{0.25, c::accentBlue}));
    EXPECT_EQ(segments[3], (DonutSegment{0.25, c::error}));

    // A share of 0.25 of the full circle in radians.
    const double quarter = std::numbers::pi / 2;
    const std::vector<DonutArc> arcs = donutArcs(segments, 1.0);
    ASSERT_EQ(arcs.size(), 4u);
    // The second arc starts exactly at a quarter: the gap is taken off the end of an arc and does
    // not shift the ones after it.
    EXPECT_DOUBLE_EQ(arcs[1].start, quarter);
    EXPECT_DOUBLE_EQ(arcs[1].sweep, quarter - kDonutGap);
    // While the ring grows, the starts stay in their final places and only the sweeps are scaled,
    // gap already taken off. The segments therefore grow side by side and not one after the other.
    const std::vector<DonutArc> half = donutArcs(segments, 0.5);
    EXPECT_DOUBLE_EQ(half[3].start, 3 * quarter);
    EXPECT_DOUBLE_EQ(half[3].sweep, (quarter - kDonutGap) / 2);

    // One status: a whole ring without a gap; at the start nothing is drawn.
    const std::vector<DonutSegment> one = donutSegments({0, 0, 0, 0, 3});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(donutArcs(one, 1.0)[0].sweep, 2 * std::numbers::pi);
    EXPECT_TRUE(donutArcs(segments, 0.0).empty());
    EXPECT_TRUE(donutSegments({}).empty());
}

TEST(DashboardFleet, UpcomingReservationsStartAfterNow)
{
    const DateTime now = DateTime::local(2026, 3, 14, 12, 0);
    FleetSnapshot snapshot;
    // Added from the latest to the earliest, so the ascending order checked below has to come from
    // the function.
    for (int i = 6; i >= 1; --i) {
        snapshot.events.push_back(
            event("v" + QString::number(i), FleetEventKind::reservation, now.addSecs(i * 3600)));
    }
    // Starts exactly now and is no longer upcoming; only a start strictly after now counts. The
    // two events after it start later but are no reservations.
    snapshot.events.push_back(event("now", FleetEventKind::reservation, now));
    snapshot.events.push_back(event("svc", FleetEventKind::service, now.addSecs(60)));
    snapshot.events.push_back(event("blk", FleetEventKind::blocked, now.addSecs(60)));
    const UpcomingReservations upcoming = upcomingReservations(snapshot, now);
    // The total counts all six although the list stops at five, so "v6" is counted but not shown.
    EXPECT_EQ(upcoming.total, 6);
    ASSERT_EQ(upcoming.shown.size(), 5u);
    EXPECT_EQ(upcoming.shown.front().vehicleId, "v1");
    EXPECT_EQ(upcoming.shown.back().vehicleId, "v5");
    EXPECT_EQ(upcomingReservations({}, now).total, 0);
}

TEST(DashboardFleet, TileFiguresAndCaptions)
{
    const DateTime now = DateTime::local(2026, 3, 14, 12, 0);
    FleetSnapshot snapshot;
    // Two vehicles but an event for "a" only, so "b" is the one available.
    snapshot.vehicles = {vehicle("a"), vehicle("b")};
    snapshot.events = {event("a", FleetEventKind::issue, now.addSecs(-60))};
    const Protocol tomorrow = protocol("t", now.addSecs(-86400), ProtocolStatus::finalized,
                                       DateTime::local(2026, 3, 15, 10, 0));
    const Protocol twoDaysLate = protocol("l", now.addSecs(-86400 * 5), ProtocolStatus::finalized,
                                          DateTime::local(2026, 3, 12, 10, 0));
    const Protocol noDate = protocol("n", now.addSecs(-60));

    // The available and issued figures reflect the snapshot's vehicles and events, while the
    // captions speak of the handovers passed as the second argument.
    FleetTileFigures f = fleetTileFigures(&snapshot, {tomorrow}, true, now);
    EXPECT_EQ(f.available, 1);
    EXPECT_EQ(f.issued, 1);
    EXPECT_EQ(f.pending, 1);
    EXPECT_EQ(f.overdue, 0);
    EXPECT_EQ(f.pendingCaption, "Najpilniej: zwrot jutro");
    EXPECT_EQ(f.overdueCaption, "Brak przetrzymanych aut");

    f = fleetTileFigures(&snapshot, {noDate}, true, now);
    // A handover without a date still counts as the most urgent one when no other is open; its
    // caption then says that the date is not set.
    EXPECT_EQ(f.pendingCaption, "Najpilniej: termin nieustalony");

    // The repository puts the dated ones first, the earliest first.
    f = fleetTileFigures(&snapshot, {twoDaysLate, tomorrow, noDate}, true, now);
    // Only "twoDaysLate" has a date before now: "tomorrow" is still to come, and a missing date is
    // never overdue.
    EXPECT_EQ(f.overdue, 1);
    EXPECT_TRUE(f.anyOverdue);
    EXPECT_EQ(f.overdueCaption, "2 dni po terminie");
    // The pending caption takes the first handover of the list, so it relies on the order in which
    // the list is passed.
    EXPECT_EQ(f.pendingCaption, "Najpilniej: 2 dni po terminie");

    // The snapshot may be null. The figures then stay unset or zero, but the captions still have a
    // text to show.
    f = fleetTileFigures(nullptr, {}, false, now);
    EXPECT_FALSE(f.available || f.issued || f.pending || f.overdue);
    EXPECT_EQ(f.pendingCaption, "Nic nie czeka");
    // An error of the fleet stream: no figures, captions from the handovers.
    f = fleetTileFigures(nullptr, {tomorrow}, false, now);
    EXPECT_FALSE(f.pending);
    EXPECT_EQ(f.pendingCaption, "Najpilniej: zwrot jutro");
}

TEST(DashboardActivity, TimeTextsAlsoAfterClockChanges)
{
    struct Case {
        const char* what;
        DateTime now;
        DateTime moment;
        const char* text;
    };
    // The words depend on calendar days, not on hours passed. From 30 March, 00:30, the moment 24
    // hours earlier is 28 March, 23:30, because of the lost hour; it gets its date and not
    // "Wczoraj". A later day also gets its date, as there is no word for tomorrow.
    const Case cases[] = {
        {"today", DateTime::local(2026, 3, 14, 12, 0), DateTime::local(2026, 3, 14, 0, 5),
         "Dziś, 00:05"},
        {"yesterday", DateTime::local(2026, 3, 14, 12, 0), DateTime::local(2026, 3, 13, 23, 59),
         "Wczoraj, 23:59"},
        {"two days ago", DateTime::local(2026, 3, 14, 12, 0), DateTime::local(2026, 3, 12, 9, 5),
         "12.03, 09:05"},
        {"a later day", DateTime::local(2026, 3, 7, 12, 0), DateTime::local(2026, 3, 8, 9, 5),
         "08.03, 09:05"},
        // The day after the spring change began 23 hours after the one before.
        {"yesterday was the spring change", DateTime::local(2026, 3, 30, 0, 30),
         DateTime::local(2026, 3, 29, 0, 30), "Wczoraj, 00:30"},
        {"the day before the spring change", DateTime::local(2026, 3, 30, 0, 30),
         DateTime::local(2026, 3, 28, 23, 30), "28.03, 23:30"},
        // After the autumn change 25 hours lie between the two midnights.
        {"yesterday was the autumn change", DateTime::local(2026, 10, 26, 8, 0),
         DateTime::local(2026, 10, 25, 0, 15), "Wczoraj, 00:15"},
        {"the autumn change itself", DateTime::local(2026, 10, 25, 23, 0),
         DateTime::local(2026, 10, 25, 0, 15), "Dziś, 00:15"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatActivityTime(c.moment, c.now), QString::fromUtf8(c.text)) << c.what;
    }
}

TEST(DashboardLayout, WideRowsFrom760)
{
    EXPECT_TRUE(isWideRow(760));
    EXPECT_FALSE(isWideRow(759.5));
    // Comparisons such as < and >= are false for NaN, so a width that is not a number is wide only
    // if the rule reads "not below 760" and not "at least 760".
    EXPECT_TRUE(isWideRow(std::nan("")));
}

// The shared tally gives what the whole-list functions give for every list a
// watch may deliver after the one before: rows edited in place (the usual
// autosave), a draft closed, rows added and removed (first or in the middle,
// with the drafts after them moved), more rows changed than
// are counted one by one, and the same list at a later day.
TEST(ProtocolListTally, EveryDeliveryGivesTheWholeListsFigures)
{
    const DateTime start = DateTime::local(2026, 3, 14, 10, 0);
    // Four rows a day for 30 days: some fall inside the 14 days of the chart, others before them,
    // and both the current and the previous month are filled.
    std::vector<Protocol> first;
    for (int i = 0; i < 120; ++i) {
        // Newest first, six hours apart: this month, February and older;
        // every seventh a draft.
        first.push_back(protocol(QString::number(i), start.addSecs(-qint64(i) * 6 * 3600),
                                 i % 7 == 0 ? ProtocolStatus::draft : ProtocolStatus::finalized));
    }
    // Makes a new record with the same id and times, as a saved edit does. Without a given status
    // the old one is kept.
    const auto edited = [](const Protocol& p, std::optional<ProtocolStatus> status) {
        auto row = ProtocolsCompanion::insert(p.id(), p.createdAt(), p.updatedAt(), p.vehicleId(),
                                              p.clientId(), p.kind(), p.documentNumber());
        // The mileage goes up by one, a missing one counting as 0, so the new record differs from
        // the old one even if the status stays the same. The update time is not changed.
        row.setStatus(status.value_or(p.status())).setMileageKm(p.mileageKm().value_or(0) + 1);
        return recordOf<Protocol>(row);
    };
    struct Step {
        const char* what;
        std::function<void(std::vector<Protocol>&)> change;
        DateTime now;
    };
    // Each step works on the list left by the one before, so the order matters: an index in a
    // later step counts the rows already added and removed. In the first list the drafts are at 0,
    // 7, 14, 21 and so on.
    const Step steps[] = {
        {"the first list", [](std::vector<Protocol>&) {}, start},
        {"a draft edited", [&](auto& l) { l[7] = edited(l[7], std::nullopt); }, start},
        {"the same list again", [](std::vector<Protocol>&) {}, start},
        {"a draft closed", [&](auto& l) { l[14] = edited(l[14], ProtocolStatus::finalized); },
         start},
        {"a closed protocol and a draft edited",
         [&](auto& l) {
             l[1] = edited(l[1], std::nullopt);
             l[21] = edited(l[21], std::nullopt);
         },
         start},
        {"a draft added first",
         [&](auto& l) {
             // Created a minute after the newest row, which keeps the list newest first; the time
             // of this step is a minute later still, so the row does not lie in the future.
             l.insert(l.begin(), protocol("new", start.addSecs(60), ProtocolStatus::draft));
         },
         start.addSecs(120)},
        {"a row removed", [](auto& l) { l.erase(l.begin() + 40); }, start.addSecs(120)},
        {"a draft added in the middle, the drafts after it moved",
         [](auto& l) {
             // Takes the creation time of the row it is put in front of, so the list stays sorted
             // by time.
             l.insert(l.begin() + 30, protocol("mid", l[30].createdAt(), ProtocolStatus::draft));
         },
         start.addSecs(120)},
        {"a draft removed in the middle",
         [](auto& l) {
             // There must be a draft from index 10 on, as erasing end() is undefined. The row
             // first at 14 was closed above, so the search finds the draft edited as l[21], which
             // has moved to index 22 by now.
             l.erase(std::find_if(l.begin() + 10, l.end(), [](const Protocol& p) {
                 return p.status() == ProtocolStatus::draft;
             }));
         },
         start.addSecs(120)},
        {"a row removed and a draft closed",
         [&](auto& l) {
             l.erase(l.begin() + 5);
             l[60] = edited(l[60], ProtocolStatus::finalized);
         },
         start.addSecs(120)},
        {"every row edited",
         [&](auto& l) {
             // Replaces all records at once, the opposite of the steps before, where nearly the
             // whole list is shared with the last delivery.
             for (Protocol& p : l) {
                 p = edited(p, std::nullopt);
             }
         },
         start.addSecs(120)},
        {"a row edited on the next day", [&](auto& l) { l[3] = edited(l[3], std::nullopt); },
         start.addDays(1)},
        {"nothing changed in the next month", [](std::vector<Protocol>&) {}, start.addDays(20)},
    };
    // One tally serves all steps, so each result can build on what it kept from the last. A new
    // tally per step would not test the way from one list to the next.
    ProtocolListTally tally;
    std::vector<Protocol> list = first;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::vector<Protocol> next = list;  // the watch's copy: every record shared
        step.change(next);
        // The copy has to be taken before next is moved into the shared list below; it is both the
        // base of the next step and the list the expected figures are counted from.
        list = next;
        // The test lets go of this pointer at the end of each pass, so whatever the tally needs of
        // the previous list it must hold itself.
        auto delivered = std::make_shared<const std::vector<Protocol>>(std::move(next));
        // The result is a reference and is read only before the next call. In the last step, 20
        // days on, all rows belong to the previous month or earlier and none is left in the
        // chart's window.
        const ProtocolListTally::Figures& figures = tally.figuresOf(delivered, step.now);
        EXPECT_EQ(figures.kpis, monthKpis(list, step.now));
        EXPECT_EQ(figures.daily, dailyCounts(list, step.now));
        std::vector<Protocol> drafts;
        std::copy_if(list.begin(), list.end(), std::back_inserter(drafts),
                     [](const Protocol& p) { return p.status() == ProtocolStatus::draft; });
        // The vectors are compared element by element, so the drafts must be in the order of the
        // list and an edited draft must be the new record, not the one kept from before.
        EXPECT_EQ(figures.drafts, drafts);
    }
}
