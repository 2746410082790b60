/*
 * Checks how records become fleet events and how those events are read: status at a moment, texts,
 * order and calendar days. The functions get the current time as an argument, so no clock or
 * database is involved, and many times are written as hours from one fixed noon. A test describes
 * protocols and reservations, snapshotAt() builds the snapshot from them together with one vehicle
 * and one client, and findEvent() picks an event by an id made of its origin and record id, such
 * as "protocol:h1".
 */
#include "fleet/core/FleetDates.h"
#include "fleet/core/FleetSnapshot.h"
#include "store/records/Companions.h"
#include "support/Printers.h"
#include "support/RecordFactory.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace welmora::fleet;
using welmora::store::ClientsCompanion;
using welmora::store::ProtocolKind;
using welmora::store::ProtocolsCompanion;
using welmora::store::ProtocolStatus;
using welmora::store::ReservationKind;
using welmora::store::ReservationsCompanion;
using welmora::store::ReservationStatus;
using welmora::store::VehiclesCompanion;
using welmora::test::recordOf;

namespace {

const DateTime kT0 = DateTime::local(2026, 3, 10, 12, 0);

// at(-47) is 8 March, 13:00. The offsets used here stay clear of the clock change on 29 March, so
// an hour added is an hour on the wall clock too.
DateTime at(int hours)
{
    return kT0.addSecs(qint64(hours) * 3600);
}

Client client(const QString& id, const QString& name)
{
    return recordOf<Client>(ClientsCompanion::insert(id, kT0, kT0, name));
}

Vehicle vehicle(const QString& id, const QString& plate)
{
    return recordOf<Vehicle>(VehiclesCompanion::insert(id, kT0, kT0, plate));
}

// The defaults describe a closed handover of v1 to c1 with no return, so a test names just what
// differs. Designated initializers must follow the order of these members.
struct ProtocolSpec {
    QString id;
    ProtocolKind kind = ProtocolKind::issue;
    ProtocolStatus status = ProtocolStatus::finalized;
    DateTime createdAt = at(-48);
    // An hour after createdAt, so a test can tell which of the two times an event starts at.
    std::optional<DateTime> finalizedAt = at(-47);
    std::optional<DateTime> expectedReturnAt;
    std::optional<QString> relatedProtocolId;
    bool deleted = false;
    QString clientId = "c1";
    QString vehicleId = "v1";
};

Protocol protocol(const ProtocolSpec& s)
{
    auto row = ProtocolsCompanion::insert(s.id, s.createdAt, s.createdAt, s.vehicleId, s.clientId,
                                          s.kind, "WYD/2026/" + s.id);
    row.setStatus(s.status).setIsDeleted(s.deleted);
    // A draft spec that leaves `finalizedAt` at its default gets no closing time from it, so
    // drafts need not reset the field.
    if (s.finalizedAt && s.status == ProtocolStatus::finalized) {
        row.setFinalizedAt(*s.finalizedAt);
    }
    if (s.expectedReturnAt) {
        row.setExpectedReturnAt(*s.expectedReturnAt);
    }
    if (s.relatedProtocolId) {
        row.setRelatedProtocolId(*s.relatedProtocolId);
    }
    return recordOf<Protocol>(row);
}

// The vehicle is fixed to v1. Without `end` the reservation stays open, and without `clientId` it
// names no client.
Reservation reservation(const QString& id, ReservationKind kind, DateTime start,
                        std::optional<DateTime> end, std::optional<QString> clientId = std::nullopt,
                        ReservationStatus status = ReservationStatus::planned)
{
    // The general form: the insert form refuses a status.
    ReservationsCompanion row;
    row.setId(id).setCreatedAt(kT0).setUpdatedAt(kT0).setVehicleId("v1").setKind(kind);
    row.setStartAt(start).setTitle("Tytuł " + id).setStatus(status);
    if (end) {
        row.setEndAt(*end);
    }
    if (clientId) {
        row.setClientId(*clientId);
    }
    return recordOf<Reservation>(row);
}

FleetEvent event(FleetEventKind kind, DateTime start, std::optional<DateTime> end)
{
    FleetEvent e;
    e.id = "e";
    e.vehicleId = "v1";
    e.kind = kind;
    e.start = start;
    e.end = end;
    return e;
}

// Just v1 and c1 exist here, so a spec that names another client or vehicle stands for one that is
// missing from the lists.
FleetSnapshot snapshotAt(const std::vector<Protocol>& protocols, const DateTime& now,
                         const std::vector<Reservation>& reservations = {})
{
    return buildFleetSnapshot({vehicle("v1", "WX 1")}, protocols, {client("c1", "Anna Nowak")},
                              reservations, now);
}

// The pointer leads into `s.events`, so the snapshot must outlive it; null means that no event has
// the id.
const FleetEvent* findEvent(const FleetSnapshot& s, const QString& id)
{
    auto it = std::find_if(s.events.begin(), s.events.end(),
                           [&](const FleetEvent& e) { return e.id == id; });
    return it == s.events.end() ? nullptr : &*it;
}

}  // namespace

// An event is active from its start up to but not including its end: at t, one starting at t
// counts and one ending at t does not. Where several are active, issue goes before service,
// service before blocked and blocked before reservation.
TEST(FleetStatus, PrecedenceAndBoundariesOfActiveEvents)
{
    using K = FleetEventKind;
    using S = VehicleFleetStatus;
    const DateTime t = at(0);
    struct Case {
        const char* name;
        std::vector<FleetEvent> events;
        S expected;
    };
    // In the three rows about precedence the winner stands last, so taking the first active event
    // would fail them.
    const std::vector<Case> cases = {
        {"no events", {}, S::available},
        {"starting exactly at t is active", {event(K::reservation, t, at(2))}, S::reserved},
        {"ending exactly at t is over", {event(K::service, at(-2), t)}, S::available},
        {"future reservation leaves it free",
         {event(K::reservation, at(24), at(48))},
         S::available},
        {"open-ended is active", {event(K::blocked, at(-100), std::nullopt)}, S::unavailable},
        {"issue beats service (issue last)",
         {event(K::service, at(-1), at(1)), event(K::issue, at(-1), std::nullopt)},
         S::issued},
        {"service beats blocked",
         {event(K::blocked, at(-1), at(1)), event(K::service, at(-1), at(1))},
         S::service},
        {"blocked beats reservation",
         {event(K::reservation, at(-1), at(1)), event(K::blocked, at(-1), at(1))},
         S::unavailable},
        {"an end before its start is never active",
         {event(K::issue, at(-1), at(-3))},
         S::available},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vehicleFleetStatusAt(c.events, t), c.expected) << c.name;
        // The whole fleet's statuses at once come to the same: each case's
        // events on v1, mixed with a second vehicle's and an unknown one's.
        FleetSnapshot fleet;
        fleet.vehicles = {vehicle("v1", "WX 1"), vehicle("v2", "WX 2")};
        // Taken as a copy, because the first push keeps v1 and the second needs the same event on
        // a vehicle that is not in the list.
        for (FleetEvent e : c.events) {
            fleet.events.push_back(e);
            e.vehicleId = QStringLiteral("gone");
            fleet.events.push_back(e);
        }
        fleet.events.push_back(event(K::reservation, at(-1), at(1)));
        fleet.events.back().vehicleId = QStringLiteral("v2");
        const QHash<QString, S> statuses = vehicleStatusesAt(fleet, t);
        // Two entries even when v1 has no events, and none for the unknown vehicle. The size
        // matters because value() gives a default status for a missing key.
        EXPECT_EQ(statuses.size(), 2) << c.name;
        EXPECT_EQ(statuses.value(QStringLiteral("v1")), c.expected) << c.name;
        EXPECT_EQ(statuses.value(QStringLiteral("v2")), S::reserved) << c.name;
    }
}

TEST(FleetEventTexts, DurationText)
{
    // Rounded down to whole units: 299 minutes are 4 hours and 59 minutes and read as 4 hours, and
    // 47 hours read as 1 day. Hours start at 60 minutes and days at 1440. The noun follows Polish
    // plurals: 2, 4 and 22 take "godziny", 5 takes "godzin". The negative span stays in minutes.
    const struct {
        qint64 minutes;
        const char* expected;
    } cases[] = {
        {0, "0 min"},         {59, "59 min"},     {60, "1 godzina"},    {119, "1 godzina"},
        {120, "2 godziny"},   {299, "4 godziny"}, {300, "5 godzin"},    {22 * 60, "22 godziny"},
        {1439, "23 godziny"}, {1440, "1 dzień"},  {47 * 60, "1 dzień"}, {48 * 60, "2 dni"},
        {-30, "-30 min"},
    };
    for (const auto& c : cases) {
        const FleetEvent e = event(FleetEventKind::reservation, kT0, kT0.addSecs(c.minutes * 60));
        EXPECT_EQ(e.durationText(), QString::fromUtf8(c.expected)) << c.minutes;
    }
    EXPECT_EQ(event(FleetEventKind::issue, kT0, std::nullopt).durationText(),
              "bez ustalonego końca");
}

TEST(FleetEventTexts, RangeTextAndStyleFollowTheEnd)
{
    const DateTime start = DateTime::local(2026, 3, 5, 9, 30);
    FleetEvent bounded =
        event(FleetEventKind::reservation, start, DateTime::local(2026, 3, 7, 18, 0));
    EXPECT_EQ(bounded.rangeText(kT0), "5 marca 2026, 09:30\n→ 7 marca 2026, 18:00");
    // Its end on 7 March has passed at kT0, yet the label stays that of its kind; lateness
    // concerns the expected return.
    EXPECT_EQ(bounded.style(kT0).label, "Rezerwacja");

    FleetEvent open = event(FleetEventKind::issue, start, std::nullopt);
    EXPECT_EQ(open.rangeText(kT0), "5 marca 2026, 09:30\ndo odwołania");
    EXPECT_FALSE(open.isOverdue(kT0));

    // This time alone makes the open handover overdue: 8 March is before kT0, 10 March. The second
    // line of the range and the label change with it.
    open.expectedReturnAt = DateTime::local(2026, 3, 8, 10, 0);
    EXPECT_TRUE(open.isOverdue(kT0));
    EXPECT_EQ(open.rangeText(kT0), "5 marca 2026, 09:30\nTermin minął 8 marca 2026, 10:00");
    EXPECT_EQ(open.style(kT0).label, "Po terminie");
    EXPECT_EQ(open.style(kT0).accent, 0xF87171u);
    // Not overdue at the very instant of the expected return.
    EXPECT_FALSE(open.isOverdue(*open.expectedReturnAt));

    const FleetEvent blocked = event(FleetEventKind::blocked, start, std::nullopt);
    EXPECT_TRUE(blocked.style(kT0).hatched);
    EXPECT_EQ(blocked.style(kT0).label, "Niedostępny");
}

// An end that is absent or a start given as nullopt means "keep the old time", so a copy can move
// an end but not clear it.
TEST(FleetEventTexts, CopyWithTimesNeverRemovesAnEnd)
{
    const FleetEvent e = event(FleetEventKind::reservation, at(0), at(5));
    EXPECT_EQ(e.copyWithTimes(at(1)).end, at(5));
    EXPECT_EQ(e.copyWithTimes(std::nullopt, at(9)).start, at(0));
    EXPECT_EQ(e.copyWithTimes(at(1), at(9)).end, at(9));
}

// The end comes from the return if there is one: its closing time when finalized, its creation
// time while a draft. Otherwise it is the expected return as long as that lies after `now`; from
// then on the event is open.
TEST(FleetSnapshot, HandoverEndIsChosenByItsReturnOrExpectedReturn)
{
    struct Case {
        const char* name;
        std::vector<ProtocolSpec> protocols;
        DateTime now;
        std::optional<DateTime> start;  // none: no event for h1
        std::optional<DateTime> end;
    };
    ProtocolSpec handover{.id = "h1"};
    ProtocolSpec unfinalizedTime = handover;
    unfinalizedTime.finalizedAt.reset();
    ProtocolSpec expected = handover;
    expected.expectedReturnAt = at(5);
    ProtocolSpec returnDraft{.id = "r1",
                             .kind = ProtocolKind::return_,
                             .status = ProtocolStatus::draft,
                             .createdAt = at(-3),
                             .relatedProtocolId = QString("h1")};
    // Created at -3 and closed at -1, so the end shows which of the two times counts.
    ProtocolSpec returnClosed = returnDraft;
    returnClosed.status = ProtocolStatus::finalized;
    returnClosed.finalizedAt = at(-1);
    ProtocolSpec returnDeleted = returnDraft;
    returnDeleted.deleted = true;
    ProtocolSpec draftHandover = handover;
    draftHandover.status = ProtocolStatus::draft;
    ProtocolSpec deletedHandover = handover;
    deletedHandover.deleted = true;
    // Created 13 hours before the handover starts at -47; the end is taken as it is, not moved to
    // the start.
    ProtocolSpec returnBeforeStart = returnDraft;
    returnBeforeStart.createdAt = at(-60);

    // The draft return at -3 wins over the expected return at 5, although the draft is not closed
    // yet. When `now` equals the expected return, the event is already open.
    const std::vector<Case> cases = {
        {"no return, no expected return: open", {handover}, at(0), at(-47), std::nullopt},
        {"no closing time: starts at creation", {unfinalizedTime}, at(0), at(-48), std::nullopt},
        {"expected return ahead: ends there", {expected}, at(0), at(-47), at(5)},
        {"built exactly at the expected return: open", {expected}, at(5), at(-47), std::nullopt},
        {"built after the expected return: open", {expected}, at(6), at(-47), std::nullopt},
        {"a return draft ends it at its creation", {returnDraft, expected}, at(0), at(-47), at(-3)},
        {"a closed return ends it when closed", {returnClosed, handover}, at(0), at(-47), at(-1)},
        {"a deleted return does not end it",
         {returnDeleted, handover},
         at(0),
         at(-47),
         std::nullopt},
        {"an end before the start is kept", {returnBeforeStart, handover}, at(0), at(-47), at(-60)},
        {"a draft handover gives no event", {draftHandover}, at(0), std::nullopt, std::nullopt},
        {"a deleted handover gives no event", {deletedHandover}, at(0), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<Protocol> protocols;
        for (const ProtocolSpec& s : c.protocols) {
            protocols.push_back(protocol(s));
        }
        const FleetSnapshot s = snapshotAt(protocols, c.now);
        const FleetEvent* e = findEvent(s, "protocol:h1");
        ASSERT_EQ(e != nullptr, c.start.has_value()) << c.name;
        if (e) {
            EXPECT_TRUE(e->start.isAtSameMomentAs(*c.start)) << c.name;
            EXPECT_EQ(e->end.has_value(), c.end.has_value()) << c.name;
            if (e->end && c.end) {
                EXPECT_TRUE(e->end->isAtSameMomentAs(*c.end)) << c.name;
            }
        }
        EXPECT_EQ(findEvent(s, "protocol:r1"), nullptr) << c.name << ": returns give no event";
    }
}

TEST(FleetSnapshot, OfSeveralReturnsTheOldestEndsTheHandover)
{
    // The list comes newest first; the last return met wins.
    ProtocolSpec newer{.id = "r2",
                       .kind = ProtocolKind::return_,
                       .status = ProtocolStatus::draft,
                       .createdAt = at(-2),
                       .relatedProtocolId = QString("h1")};
    ProtocolSpec older = newer;
    older.id = "r1";
    older.createdAt = at(-10);
    // The order given here decides: r2 sets the end to -2 and r1, met later, replaces it with -10.
    // With the two swapped, the newer return would win.
    const FleetSnapshot s =
        snapshotAt({protocol(newer), protocol(older), protocol({.id = "h1"})}, at(0));
    ASSERT_NE(findEvent(s, "protocol:h1"), nullptr);
    EXPECT_TRUE(findEvent(s, "protocol:h1")->end->isAtSameMomentAs(at(-10)));
}

TEST(FleetSnapshot, EventFieldsTitlesAndOrder)
{
    ProtocolSpec h1{.id = "h1", .finalizedAt = at(-5), .expectedReturnAt = at(10)};
    ProtocolSpec orphan{.id = "h2", .finalizedAt = at(-30), .clientId = "gone"};
    // d and e have the same kind and times as c, so it is their status that keeps them out of the
    // snapshot.
    const std::vector<Reservation> reservations = {
        reservation("a", ReservationKind::service, at(3), at(4), QString("c1")),
        reservation("b", ReservationKind::blocked, at(-40), std::nullopt, QString("gone")),
        reservation("c", ReservationKind::reservation, at(1), at(2)),
        reservation("d", ReservationKind::reservation, at(1), at(2), std::nullopt,
                    ReservationStatus::cancelled),
        reservation("e", ReservationKind::reservation, at(1), at(2), std::nullopt,
                    ReservationStatus::fulfilled),
    };
    const FleetSnapshot s = snapshotAt({protocol(h1), protocol(orphan)}, at(0), reservations);

    std::vector<QString> ids;
    for (const FleetEvent& e : s.events) {
        ids.push_back(e.id);
    }
    // Ordered by start, whatever the origin: -40, -30, -5, 1, 3.
    EXPECT_EQ(ids, (std::vector<QString>{"reservation:b", "protocol:h2", "protocol:h1",
                                         "reservation:c", "reservation:a"}));

    const FleetEvent& issue = *findEvent(s, "protocol:h1");
    EXPECT_EQ(issue.kind, FleetEventKind::issue);
    EXPECT_EQ(issue.origin, FleetEventOrigin::protocol);
    // A handover is titled by its client with the protocol number below, a reservation by its own
    // title with the client below.
    EXPECT_EQ(issue.title, "Anna Nowak");
    EXPECT_EQ(issue.subtitle, "WYD/2026/h1");
    EXPECT_EQ(issue.protocolId, "h1");
    EXPECT_EQ(issue.reservationId, std::nullopt);
    EXPECT_EQ(issue.clientId, "c1");
    EXPECT_TRUE(issue.expectedReturnAt->isAtSameMomentAs(at(10)));
    // A missing client leaves a handover without a name for its title, so a fixed text stands in;
    // a reservation in that case just has no subtitle.
    EXPECT_EQ(findEvent(s, "protocol:h2")->title, "Klient usunięty");

    const FleetEvent& service = *findEvent(s, "reservation:a");
    EXPECT_EQ(service.kind, FleetEventKind::service);
    EXPECT_EQ(service.origin, FleetEventOrigin::reservation);
    EXPECT_EQ(service.title, "Tytuł a");
    EXPECT_EQ(service.subtitle, "Anna Nowak");
    EXPECT_EQ(service.reservationId, "a");
    EXPECT_EQ(service.expectedReturnAt, std::nullopt);
    EXPECT_EQ(findEvent(s, "reservation:b")->kind, FleetEventKind::blocked);
    EXPECT_EQ(findEvent(s, "reservation:b")->subtitle, std::nullopt);
    EXPECT_EQ(findEvent(s, "reservation:c")->subtitle, std::nullopt);
}

TEST(FleetSnapshot, StaleAtIsTheEarliestExpectedReturnStillAhead)
{
    ProtocolSpec later{.id = "h1", .expectedReturnAt = at(8)};
    // Its vehicle is not in the list given by snapshotAt(), yet its expected return still counts.
    ProtocolSpec sooner{.id = "h2", .expectedReturnAt = at(3), .vehicleId = "v2"};
    ProtocolSpec passed{.id = "h3", .expectedReturnAt = at(-1), .vehicleId = "v3"};
    ProtocolSpec returned{.id = "h4", .expectedReturnAt = at(1), .vehicleId = "v4"};
    ProtocolSpec back{.id = "r4",
                      .kind = ProtocolKind::return_,
                      .status = ProtocolStatus::draft,
                      .createdAt = at(-2),
                      .relatedProtocolId = QString("h4")};
    const std::vector<Protocol> all = {protocol(back), protocol(later), protocol(sooner),
                                       protocol(passed), protocol(returned)};
    // Of the times 8, 3, -1 and 1, the -1 has passed and the 1 belongs to a handover that a return
    // draft has already ended. That leaves 8 and 3, and 3 is the earlier.
    const FleetSnapshot s = snapshotAt(all, at(0));
    ASSERT_TRUE(s.staleAt.has_value());
    EXPECT_TRUE(s.staleAt->isAtSameMomentAs(at(3)));
    // With no expected return ahead, there is no moment at which the snapshot would go out of date
    // by itself.
    EXPECT_FALSE(snapshotAt({protocol(passed)}, at(0)).staleAt.has_value());
}

TEST(FleetSnapshot, EmptyInputsGiveAnEmptySnapshot)
{
    const FleetSnapshot s = buildFleetSnapshot({}, {}, {}, {}, kT0);
    EXPECT_TRUE(s.vehicles.empty());
    EXPECT_TRUE(s.events.empty());
    EXPECT_FALSE(s.staleAt.has_value());
}

// h1 starts at its default closing time, -47, between b at -100 and a at 3; h2 belongs to v2 and
// is left out.
TEST(FleetSnapshot, EventsOfVehicleKeepSnapshotOrder)
{
    ProtocolSpec other{.id = "h2", .vehicleId = "v2"};
    const FleetSnapshot s =
        snapshotAt({protocol({.id = "h1"}), protocol(other)}, at(0),
                   {reservation("a", ReservationKind::service, at(3), at(4)),
                    reservation("b", ReservationKind::service, at(-100), at(-99))});
    std::vector<QString> ids;
    for (const FleetEvent& e : eventsOfVehicle(s, "v1")) {
        ids.push_back(e.id);
    }
    EXPECT_EQ(ids, (std::vector<QString>{"reservation:b", "protocol:h1", "reservation:a"}));
    EXPECT_TRUE(eventsOfVehicle(s, "nope").empty());
}

TEST(FleetDates, DaysBetweenCountsCalendarDaysAlsoAcrossClockChanges)
{
    // The tests run in Europe/Warsaw: 29 March 2026 has 23 hours, 25 October 25.
    const struct {
        const char* name;
        DateTime a;
        DateTime b;
        // The date of `a` minus the date of `b`, with times of day dropped.
        qint64 expected;
    } cases[] = {
        {"same day", DateTime::local(2026, 3, 10, 23, 59), DateTime::local(2026, 3, 10, 0, 0), 0},
        {"next day by a minute", DateTime::local(2026, 3, 11, 0, 0),
         DateTime::local(2026, 3, 10, 23, 59), 1},
        {"earlier is negative", DateTime::local(2026, 3, 8), DateTime::local(2026, 3, 10), -2},
        {"over the spring change", DateTime::local(2026, 3, 30, 0, 0),
         DateTime::local(2026, 3, 29, 0, 0), 1},
        {"spring change, late evening", DateTime::local(2026, 3, 30, 0, 30),
         DateTime::local(2026, 3, 28, 23, 30), 2},
        {"over the autumn change", DateTime::local(2026, 10, 26, 0, 0),
         DateTime::local(2026, 10, 25, 0, 0), 1},
        {"autumn change, whole month", DateTime::local(2026, 11, 1), DateTime::local(2026, 10, 1),
         31},
        {"UTC value read as its local date", DateTime::utcTime(2026, 3, 10, 23, 30),
         DateTime::local(2026, 3, 10, 12, 0), 1},
    };
    // Dividing elapsed hours by 24 would fail here. From 29 to 30 March, midnight to midnight, 23
    // hours pass and the answer is 1; from 28 March 23:30 to 30 March 00:30 it is 24 hours and the
    // answer is 2. The UTC row is 11 March, 00:30 in Warsaw, so it lies one day after 10 March.
    for (const auto& c : cases) {
        EXPECT_EQ(daysBetween(c.a, c.b), c.expected) << c.name;
    }
}

TEST(FleetDates, CreatedDescOrdersNewestFirst)
{
    ProtocolSpec older{.id = "a", .createdAt = at(-10)};
    ProtocolSpec newer{.id = "b", .createdAt = at(-1)};
    EXPECT_TRUE(compareByCreatedDesc(protocol(newer), protocol(older)));
    EXPECT_FALSE(compareByCreatedDesc(protocol(older), protocol(newer)));
    // A record must not come before its equal, as std::sort requires of an ordering.
    EXPECT_FALSE(compareByCreatedDesc(protocol(older), protocol(older)));
}
