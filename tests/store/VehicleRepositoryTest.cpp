/*
 * Runs the vehicle repository against the fixture's database and clock, waiting for each
 * asynchronous call with `await`. Registrations are normalised before they are compared or stored,
 * refusals come back as Polish sentences, and every update of a row raises its version. Deletion
 * is a mark on the row: lookups and the list skip a marked vehicle, yet a watch on its id still
 * delivers it.
 */
#include "store/records/RowValues.h"
#include "store/repositories/VehicleRepository.h"
#include "support/Printers.h"
#include "support/RepositoryFixture.h"

#include <gtest/gtest.h>

using namespace welmora::store;
using welmora::test::await;
using welmora::test::refusalOf;
using welmora::test::RepositoryFixture;
using welmora::test::waitUntil;

namespace {

struct VehicleFixture : RepositoryFixture {
    // `db` and `clock` belong to the base class, so they exist before this member is built and
    // outlive it.
    VehicleRepository vehicles{db, clock};

    void markDeleted(const QString& id)
    {
        // Only `is_deleted` is set explicitly, so the row stays in the table with its
        // registration. That is what lets the tests check that uniqueness looks at live vehicles
        // alone.
        VehiclesCompanion change;
        change.setIsDeleted(true);
        await(updateRows(db, change, "\"id\" = ?", SqlArgs{id}));
    }
};

}  // namespace

TEST(VehicleRepository, RegistrationIsStoredTrimmedInUpperCaseAndUniqueAmongLiveVehicles)
{
    VehicleFixture f;
    // The blank fourth argument is the VIN. It is trimmed to nothing and stored as null, not as an
    // empty text.
    const Vehicle first = await(f.vehicles.create(" wx 12345 ", " Skoda ", "Fabia", "  ", 2021));
    EXPECT_EQ(first.registrationNumber(), "WX 12345");
    EXPECT_EQ(first.make(), QString("Skoda"));
    EXPECT_EQ(first.vin(), std::nullopt);
    EXPECT_EQ(first.productionYear(), 2021);
    EXPECT_EQ(first.photoPath(), std::nullopt);
    EXPECT_EQ(first.version(), 1);

    // The refusal names the normalised number, not the text that was typed, and leaves the row
    // count at 1.
    EXPECT_EQ(refusalOf(f.vehicles.create("wx 12345")),
              QString("Pojazd o numerze rejestracyjnym WX 12345 już istnieje w bazie."));
    EXPECT_EQ(f.count("vehicles"), 1);

    // A vehicle marked deleted gives its number free again.
    f.markDeleted(first.id());
    const Vehicle second = await(f.vehicles.create("wx 12345"));
    EXPECT_EQ(second.registrationNumber(), "WX 12345");
    EXPECT_EQ(await(f.vehicles.findByRegistration("  Wx 12345")).value().id(), second.id());
    EXPECT_EQ(await(f.vehicles.getById(first.id())), std::nullopt);
}

TEST(VehicleRepository, CreateRefusesABlankNumberAndTheColumnBoundStillApplies)
{
    VehicleFixture f;
    EXPECT_EQ(refusalOf(f.vehicles.create(" \t ")),
              QString("Numer rejestracyjny nie może być pusty."));
    EXPECT_EQ(refusalOf(f.vehicles.create(QString(301, 'A'))),
              QString("Numer rejestracyjny jest za długie (maks. 300 znaków)."));
    // 21 characters pass the repository's own limit of 300 and are stopped later by the column's
    // tighter bound, hence a ValidationException in place of a refusal sentence.
    EXPECT_THROW(await(f.vehicles.create(QString(21, 'A'))), ValidationException);
    EXPECT_EQ(f.count("vehicles"), 0);
}

TEST(VehicleRepository, FindingABlankNumberAsksNothingOfTheDatabase)
{
    VehicleFixture f;
    await(f.db.close());  // any query would now fail
    EXPECT_EQ(await(f.vehicles.findByRegistration("   ")), std::nullopt);
    // The counterpart to the blank lookup: a real number does reach the closed database and fails,
    // which shows that the blank one returned before any query.
    EXPECT_THROW(await(f.vehicles.findByRegistration("WX 1")), DatabaseClosedException);
}

TEST(VehicleRepository, ComplianceDatesAndPhotoPathAreSetAndClearedWithTheVersionRaised)
{
    VehicleFixture f;
    const Vehicle v = await(f.vehicles.create("WX 1"));
    const DateTime oc = DateTime::local(2026, 6, 30);
    const DateTime ac = DateTime::local(2026, 7, 31);
    const DateTime inspection = DateTime::local(2027, 1, 15);
    // Moves the clock away from the creation time. Without this step `updatedAt` would match even
    // if the update left it untouched.
    f.clock.advanceSecs(60);
    await(f.vehicles.updateComplianceDates(v.id(), oc, ac, inspection));
    auto stored = await(f.vehicles.getById(v.id())).value();
    EXPECT_EQ(stored.ocExpiresAt(), oc);
    EXPECT_EQ(stored.acExpiresAt(), ac);
    EXPECT_EQ(stored.inspectionExpiresAt(), inspection);
    EXPECT_EQ(stored.updatedAt(), f.storedNow());
    EXPECT_EQ(stored.version(), 2);

    // Null clears a date here; it does not mean "leave unchanged". This call and the photo path
    // below each raise the version, from 2 to 3 to 4.
    await(f.vehicles.updateComplianceDates(v.id(), std::nullopt, std::nullopt, std::nullopt));
    await(f.vehicles.setPhotoPath(v.id(), QString("/dane/pojazdy/wx1.jpg")));
    stored = await(f.vehicles.getById(v.id())).value();
    EXPECT_EQ(stored.ocExpiresAt(), std::nullopt);
    EXPECT_EQ(stored.acExpiresAt(), std::nullopt);
    EXPECT_EQ(stored.inspectionExpiresAt(), std::nullopt);
    EXPECT_EQ(stored.photoPath(), QString("/dane/pojazdy/wx1.jpg"));
    EXPECT_EQ(stored.version(), 4);

    await(f.vehicles.setPhotoPath(v.id(), std::nullopt));
    EXPECT_EQ(await(f.vehicles.getById(v.id())).value().photoPath(), std::nullopt);

    const QString missing("Pojazd nope nie istnieje.");
    EXPECT_EQ(refusalOf(f.vehicles.updateComplianceDates("nope", oc, ac, inspection)), missing);
    EXPECT_EQ(refusalOf(f.vehicles.setPhotoPath("nope", QString("x.jpg"))), missing);
}

TEST(VehicleRepository, WatchesFollowChangesAndTheOwnWatchShowsADeletedVehicle)
{
    VehicleFixture f;
    QObject owner;
    auto* list = f.vehicles.watchAll(&owner);
    // Results arrive through the event loop, so the first load has to be awaited before the
    // watch's value is read.
    ASSERT_TRUE(waitUntil([&] { return list->hasData(); }));
    await(f.vehicles.create("WZ 2"));
    const Vehicle a = await(f.vehicles.create("KR 9"));
    await(f.vehicles.create("WA 5"));
    ASSERT_TRUE(waitUntil([&] { return list->value().size() == 3; }));
    QStringList order;
    for (const Vehicle& v : list->value()) {
        order << v.registrationNumber();
    }
    // Sorted by registration, not by creation: the vehicles were added as WZ 2, KR 9, WA 5.
    EXPECT_EQ(order, QStringList({"KR 9", "WA 5", "WZ 2"}));

    auto* one = f.vehicles.watchById(&owner, a.id());
    ASSERT_TRUE(waitUntil([&] { return one->hasData(); }));
    f.markDeleted(a.id());
    ASSERT_TRUE(waitUntil([&] { return list->value().size() == 2; }));
    // The list has already dropped the vehicle, from 3 to 2, while this watch keeps its row and
    // reports the mark.
    ASSERT_TRUE(waitUntil([&] { return one->value()->isDeleted(); }));
}
