/*
 * Checks when a fleet stream announces a new snapshot: after a change in the tables it reads,
 * after a failed query, and when an expected return time passes, but not when a rebuild gives the
 * same result. Tests fill the tables, call listen() and wait for the first announcement; after
 * that they note the count, make a change and wait for the count to grow. Writes through the
 * repositories reach the stream by themselves, while raw SQL is followed by db->notifyChanged().
 */
#include "fleet/core/FleetModel.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/PageFixture.h"
#include "support/Timers.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace welmora;
using namespace welmora::fleet;
using store::ProtocolKind;
using store::ProtocolsCompanion;
using store::ProtocolStatus;
using store::ReservationKind;
using test::await;
using test::waitUntil;

namespace {

// A model over the real repositories of a fresh database, and one stream of
// it whose announcements are counted.
class FleetModelTest : public test::PageFixture {
protected:
    // Built with the fixture object, before SetUp() runs, so the base class's constructor must
    // already have made the services and the clock.
    FleetModel model{services->vehicles, services->protocols, services->clients,
                     services->reservations, *clock};
    // Declared after the model and so destroyed before it, which ends the stream while its model
    // still exists.
    QObject owner;
    FleetStream* stream = nullptr;
    int announcements = 0;

    void listen()
    {
        stream = model.watch(&owner);
        stream->listen(&owner, [this](const FleetStream&) { ++announcements; });
    }

    // Waits for an announcement after the `seen`th one.
    void waitPast(int seen)
    {
        // `seen` has to be read before the change is made; read afterwards, it could already count
        // the announcement waited for.
        ASSERT_TRUE(waitUntil([&] { return announcements > seen; }));
        // An announced error fails here, so the error test waits with waitUntil() instead.
        ASSERT_TRUE(stream->hasData()) << stream->errorText().toStdString();
    }

    void addParties()
    {
        await(services->clients.create("Anna Nowak"));
        // No WHERE clause: this fits a table with a single row, and gives it an id that the tests
        // can name.
        execute("UPDATE clients SET id = 'c1'");
        await(services->vehicles.create("WX 1"));
        execute("UPDATE vehicles SET id = 'v1'");
    }

    // A closed handover of v1 by c1 whose car is expected back at `expected`.
    void addHandover(const QString& id, store::DateTime expected)
    {
        const store::DateTime now = clock->now();
        auto row =
            ProtocolsCompanion::insert(id, now, now, "v1", "c1", ProtocolKind::issue, "WYD/" + id);
        row.setStatus(ProtocolStatus::finalized).setFinalizedAt(now).setExpectedReturnAt(expected);
        await(store::insertRow(*db, row));
    }
};

}  // namespace

TEST_F(FleetModelTest, EmptyTablesGiveOneEmptySnapshot)
{
    listen();
    waitPast(0);
    EXPECT_TRUE(stream->value().vehicles.empty());
    EXPECT_TRUE(stream->value().events.empty());
    QTest::qWait(50);  // a second announcement would have come by now
    EXPECT_EQ(announcements, 1);
}

TEST_F(FleetModelTest, EveryChangeOfAnInputGivesANewSnapshot)
{
    addParties();
    listen();
    waitPast(0);
    ASSERT_EQ(stream->value().vehicles.size(), 1u);

    int seen = announcements;
    const auto start = clock->now().toLocal().addDays(1);
    const store::Reservation r = await(services->reservations.create(
        "v1", ReservationKind::service, start, start.addSecs(3600), "Przegląd", QString("c1")));
    waitPast(seen);
    ASSERT_EQ(stream->value().events.size(), 1u);
    EXPECT_EQ(stream->value().events[0].subtitle, "Anna Nowak");

    seen = announcements;
    // The reservation is untouched; its event's subtitle comes from the clients table, which
    // therefore counts as an input too.
    execute("UPDATE clients SET full_name = 'Anna Kowalska'");
    db->notifyChanged({"clients"});
    waitPast(seen);
    EXPECT_EQ(stream->value().events[0].subtitle, "Anna Kowalska");

    seen = announcements;
    await(services->reservations.cancel(r.id()));
    waitPast(seen);
    EXPECT_TRUE(stream->value().events.empty());
}

TEST_F(FleetModelTest, WritesThatLeaveTheSnapshotAsItWasAreNotAnnounced)
{
    addParties();
    listen();
    waitPast(0);

    // A draft and its autosaves change the protocols but no event or vehicle.
    const int seen = announcements;
    const store::Protocol draft = await(services->protocols.createIssueDraft("c1", "v1"));
    // Writes 1000, 2000 and 3000 km, three separate changes of the draft.
    for (qint64 km = 1; km <= 3; ++km) {
        store::DraftConditions change;
        change.mileageKm = km * 1000;
        await(services->protocols.updateDraft(draft.id(), change));
    }
    // The writes' runs end on the pool before the next change arrives.
    QTest::qWait(300);
    EXPECT_EQ(announcements, seen);

    const auto start = clock->now().toLocal().addDays(1);
    await(services->reservations.create("v1", ReservationKind::service, start,
                                        start.addSecs(3600), "Przegląd", QString("c1")));
    waitPast(seen);
    EXPECT_EQ(stream->value().events.size(), 1u);
    QTest::qWait(100);  // nor does the reservation announce twice
    EXPECT_EQ(announcements, seen + 1);
}

TEST_F(FleetModelTest, AnInputErrorIsTheStreamsErrorUntilTheNextData)
{
    addParties();
    listen();
    waitPast(0);

    int seen = announcements;
    // With the table gone under its old name, the stream's next query fails; the notification
    // makes it run that query.
    execute("ALTER TABLE clients RENAME TO clients_away");
    db->notifyChanged({"clients"});
    ASSERT_TRUE(waitUntil([&] { return announcements > seen; }));
    EXPECT_TRUE(stream->hasError());
    EXPECT_TRUE(stream->errorText().contains("clients")) << stream->errorText().toStdString();

    seen = announcements;
    execute("ALTER TABLE clients_away RENAME TO clients");
    db->notifyChanged({"clients"});
    waitPast(seen);
    EXPECT_EQ(stream->value().vehicles.size(), 1u);
}

TEST_F(FleetModelTest, TheExpectedReturnRebuildsTheSnapshotWithoutATableChange)
{
    addParties();
    const store::DateTime expected = clock->now().addSecs(3600);
    addHandover("h1", expected);
    listen();
    waitPast(0);
    ASSERT_EQ(stream->value().events.size(), 1u);
    EXPECT_TRUE(stream->value().events[0].end.has_value());
    EXPECT_EQ(vehicleFleetStatusAt(stream->value().events, clock->now()),
              VehicleFleetStatus::issued);

    QTimer* timer = FleetModel::staleTimer(stream);
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    // The timer runs on real time, so up to 5 seconds of slow test run are allowed: at least
    // 3,595,000 of the 3,600,000 ms must be left.
    EXPECT_GE(timer->remainingTime(), 3600 * 1000 - 5000);

    // Fired early (a computer woken from sleep, say): nothing is rebuilt.
    int seen = announcements;
    // Half of the hour has passed, so the expected return is still ahead and the timer has to go
    // on for the rest.
    clock->advanceSecs(1800);
    test::fireNow(timer);
    QTest::qWait(50);  // a rebuild would have been announced by now
    EXPECT_EQ(announcements, seen);
    EXPECT_TRUE(timer->isActive());

    clock->set(expected.addSecs(60));
    test::fireNow(timer);
    waitPast(seen);
    const FleetEvent& e = stream->value().events[0];
    // Past its expected return the handover has no known end, so it turns open and overdue, and
    // the car still counts as issued.
    EXPECT_FALSE(e.end.has_value());
    EXPECT_TRUE(e.isOverdue(clock->now()));
    EXPECT_EQ(e.style(clock->now()).label, "Po terminie");
    EXPECT_EQ(vehicleFleetStatusAt(stream->value().events, clock->now()),
              VehicleFleetStatus::issued);
    // No expected return lies ahead now, so there is nothing to wait for.
    EXPECT_FALSE(timer->isActive());
}

TEST_F(FleetModelTest, EachStreamHasItsOwnQueriesAndEndsWithItsOwner)
{
    listen();
    waitPast(0);
    auto second = std::make_unique<QObject>();
    FleetStream* other = model.watch(second.get());
    ASSERT_TRUE(waitUntil([&] { return other->hasData(); }));
    EXPECT_NE(other, stream);
    // QPointer becomes null when its object is deleted, which shows that resetting the owner
    // deleted the stream.
    QPointer<FleetStream> guard(other);
    second.reset();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(stream->hasData());
}
