/*
 * Drives DamageMarkerRepository through adding, updating, deleting, listing and watching markers
 * on protocols in different states. Tests build on MarkerFixture, whose draft p1 takes the
 * markers, and compare the exact refusal text, so they also pin which check answers first when
 * several would fail. Raw row counts stand beside the repository's own lists because deleted
 * markers stay in the table.
 */
#include "store/repositories/DamageMarkerRepository.h"
#include "support/Printers.h"
#include "support/RepositoryFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace welmora::store;
using welmora::test::await;
using welmora::test::refusalOf;
using welmora::test::RepositoryFixture;
using welmora::test::waitUntil;

namespace {

// These texts are compared in full, so a change of wording in the repository must be repeated
// here.
const QString kClosed = QStringLiteral(
    "Protokół jest zamknięty — schematu uszkodzeń nie można już zmienić. Do poprawki "
    "zamkniętego dokumentu służy korekta.");
const QString kTooMany = QStringLiteral(
    "Na jednym protokole można zaznaczyć najwyżej 40 uszkodzeń. Jeśli auto jest w gorszym "
    "stanie, opisz resztę w uwagach i dołóż zdjęcia.");
const QString kNoteTooLong =
    QStringLiteral("Notatka uszkodzenia jest za długie (maks. 5000 znaków).");

struct MarkerFixture : RepositoryFixture {
    // Base classes are constructed before members, so db and clock already exist when the
    // repository is built from them.
    DamageMarkerRepository markers{db, clock};

    // Runs after the members are ready; without this draft every add() would be refused.
    MarkerFixture() { addDraft("p1"); }

    DamageMarker add(double x = 0.5, double y = 0.5, std::optional<QString> note = std::nullopt)
    {
        return await(markers.addMarker("p1", DamageView::left, DamageKind::scratch, x, y, note));
    }
};

}  // namespace

TEST(DamageMarkerRepository, AProtocolTakesFortyLiveMarkersAndADeletedOneFreesItsPlace)
{
    MarkerFixture f;
    std::vector<DamageMarker> added;
    for (int i = 0; i < 40; ++i) {
        // Dividing by 40.0 keeps x between 0 and 39/40 = 0.975, so no marker is refused for its
        // position before the limit is reached.
        added.push_back(f.add(i / 40.0, 0.5));
    }
    EXPECT_EQ(refusalOf(f.markers.addMarker("p1", DamageView::top, DamageKind::dent, 0.1, 0.1,
                                            std::nullopt)),
              kTooMany);
    // The refused 41st marker must leave no row behind.
    EXPECT_EQ(f.count("damage_markers"), 40);

    await(f.markers.deleteMarker(added[7].id()));
    EXPECT_EQ(refusalOf(f.markers.addMarker("p1", DamageView::top, DamageKind::dent, 0.1, 0.1,
                                            std::nullopt)),
              std::nullopt);
    // The raw count includes the deleted row: 40 + 1 = 41 stored, of which 41 - 1 = 40 are live
    // and listed.
    EXPECT_EQ(f.count("damage_markers"), 41);
    EXPECT_EQ(await(f.markers.getForProtocol("p1")).size(), 40u);
}

TEST(DamageMarkerRepository, PositionsOutsideTheDrawingAreRefusedNaNAndInfinityIncluded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        double y;
        // For a refused case this is also the exact pair of numbers expected in the message, so it
        // pins the formatting: 2.0 keeps its decimal, and NaN and Infinity are spelled out.
        const char* shown;  // none: accepted
    };
    const Case cases[] = {
        {0.0, 0.0, nullptr},
        {1.0, 1.0, nullptr},
        {0.0, 1.0, nullptr},
        {1.0001, 0.5, "1.0001, 0.5"},
        {0.5, -0.0001, "0.5, -0.0001"},
        {2.0, -0.25, "2.0, -0.25"},
        {nan, 0.5, "NaN, 0.5"},
        {0.5, nan, "0.5, NaN"},
        {inf, 0.5, "Infinity, 0.5"},
        {0.5, -inf, "0.5, -Infinity"},
    };
    MarkerFixture f;
    // Expected row total so far. All cases share one protocol, so it grows to 3 with the accepted
    // corners and then stays there.
    qint64 accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown ? c.shown : "accepted");
        const auto refusal = refusalOf(
            f.markers.addMarker("p1", DamageView::front, DamageKind::chip, c.x, c.y, std::nullopt));
        if (!c.shown) {
            EXPECT_EQ(refusal, std::nullopt);
            ++accepted;
        } else {
            EXPECT_EQ(refusal, QString("Znacznik musi leżeć w obrębie rysunku (otrzymano %1).")
                                   .arg(QString::fromLatin1(c.shown)));
        }
        // Checked after every case, so a position that is refused but still written shows up at
        // the case that caused it.
        EXPECT_EQ(f.count("damage_markers"), accepted);
    }
}

TEST(DamageMarkerRepository, RefusalsComeInTheirOrder)
{
    MarkerFixture f;
    // p2 is closed and x = 5.0 is outside the drawing, so both checks would fail and the message
    // reveals which one ran first.
    f.addProtocol("p2", "c1", "v1", ProtocolStatus::finalized);
    // The protocol comes before the position.
    EXPECT_EQ(refusalOf(f.markers.addMarker("p2", DamageView::top, DamageKind::dent, 5.0, 0.5,
                                            std::nullopt)),
              kClosed);
    EXPECT_EQ(refusalOf(f.markers.addMarker("nope", DamageView::top, DamageKind::dent, 5.0, 0.5,
                                            std::nullopt)),
              QString("Protokół nope nie istnieje."));
    // The position comes before the note.
    EXPECT_EQ(refusalOf(f.markers.addMarker("p1", DamageView::top, DamageKind::dent, 5.0, 0.5,
                                            QString(5001, 'n'))),
              QString("Znacznik musi leżeć w obrębie rysunku (otrzymano 5.0, 0.5)."));
    // With the position now valid, the same note of 5001 characters, one over the limit of 5000,
    // is what gets refused.
    EXPECT_EQ(refusalOf(f.markers.addMarker("p1", DamageView::top, DamageKind::dent, 0.5, 0.5,
                                            QString(5001, 'n'))),
              kNoteTooLong);
    // The note of an update is measured before the marker is looked up.
    EXPECT_EQ(refusalOf(f.markers.updateMarker("nope", DamageKind::dent, QString(5001, 'n'))),
              kNoteTooLong);
    EXPECT_EQ(refusalOf(f.markers.updateMarker("nope", DamageKind::dent, std::nullopt)),
              QString("Znacznik nope nie istnieje."));
    EXPECT_EQ(refusalOf(f.markers.deleteMarker("nope")), QString("Znacznik nope nie istnieje."));
    // None of the refused calls may have written anything, whichever check stopped them.
    EXPECT_EQ(f.count("damage_markers"), 0);
}

TEST(DamageMarkerRepository, UpdateChangesKindAndNoteOnlyAndBlankNotesBecomeNone)
{
    MarkerFixture f;
    const DamageMarker m = f.add(0.25, 0.75, QString("   "));
    EXPECT_EQ(m.note(), std::nullopt);
    EXPECT_EQ(m.view(), DamageView::left);

    // Moves the clock so that updatedAt and createdAt must differ; otherwise the two time checks
    // below could not tell an update from an untouched row.
    f.clock.advanceSecs(30);
    await(f.markers.updateMarker(m.id(), DamageKind::crack, QString(" rysa na drzwiach ")));
    DamageMarker after = await(f.markers.getMarker(m.id()));
    EXPECT_EQ(after.kind(), DamageKind::crack);
    EXPECT_EQ(after.note(), QString("rysa na drzwiach"));
    EXPECT_EQ(after.x(), 0.25);
    EXPECT_EQ(after.y(), 0.75);
    EXPECT_EQ(after.view(), DamageView::left);
    // A new marker starts at version 1 and the single update adds one.
    EXPECT_EQ(after.version(), 2);
    EXPECT_EQ(after.updatedAt(), f.storedNow());
    EXPECT_EQ(after.createdAt(), m.createdAt());

    // A whitespace-only note clears the one stored before, rather than leaving it as it was.
    await(f.markers.updateMarker(m.id(), DamageKind::crack, QString("\t")));
    EXPECT_EQ(await(f.markers.getMarker(m.id())).note(), std::nullopt);
}

TEST(DamageMarkerRepository, DeleteIsSoftAndADeletedMarkerCanStillBeReadAndDeletedAgain)
{
    MarkerFixture f;
    // Declared after f, so it is destroyed first, while the database behind the watched list still
    // exists.
    QObject owner;
    auto* list = f.markers.watchForProtocol(&owner, "p1");
    // Waits for the first, empty result, so that the size of 1 below must come from a later
    // refresh.
    ASSERT_TRUE(waitUntil([&] { return list->hasData(); }));
    const DamageMarker m = f.add();
    ASSERT_TRUE(waitUntil([&] { return list->value().size() == 1; }));

    await(f.markers.deleteMarker(m.id()));
    ASSERT_TRUE(waitUntil([&] { return list->value().empty(); }));
    const DamageMarker deleted = await(f.markers.getMarker(m.id()));
    EXPECT_TRUE(deleted.isDeleted());
    EXPECT_EQ(deleted.x(), m.x());
    await(f.markers.deleteMarker(m.id()));
    // Creation gives 1 and each delete adds one, so 3 means the second delete wrote the row again
    // instead of being skipped.
    EXPECT_EQ(await(f.markers.getMarker(m.id())).version(), 3);
}

TEST(DamageMarkerRepository, AClosedProtocolsMarkersCannotChangeButADeletedDraftsCan)
{
    MarkerFixture f;
    const DamageMarker m = f.add();
    // The marker has to be added before this, since a closed protocol would refuse it.
    f.finalize("p1");
    EXPECT_EQ(refusalOf(f.markers.updateMarker(m.id(), DamageKind::dent, std::nullopt)), kClosed);
    EXPECT_EQ(refusalOf(f.markers.deleteMarker(m.id())), kClosed);
    EXPECT_EQ(refusalOf(f.markers.ensureDraft("p1")), kClosed);

    f.addProtocol("p3", "c1", "v1");
    ProtocolsCompanion deleted;
    deleted.setIsDeleted(true);
    // Only the deleted flag is set here; p3 keeps its draft status, and ensureDraft looks at that
    // status, not at the flag.
    await(updateRows(f.db, deleted, "\"id\" = ?", SqlArgs{QString("p3")}));
    EXPECT_EQ(refusalOf(f.markers.ensureDraft("p3")), std::nullopt);
}

TEST(DamageMarkerRepository, MarkersMadeWithinOneSecondKeepTheOrderTheyWereMadeIn)
{
    MarkerFixture f;
    QStringList made;
    // The clock is not moved inside the loop, so the creation time alone cannot separate these six
    // and another rule has to keep their order.
    for (int i = 0; i < 6; ++i) {
        made << f.add(0.1 * i, 0.5).id();
    }
    f.clock.advanceSecs(-60);
    // Made last but stamped a minute earlier, so it must be listed first: time decides before the
    // order of making does.
    made.prepend(f.add().id());
    QStringList listed;
    for (const DamageMarker& m : await(f.markers.getForProtocol("p1"))) {
        listed << m.id();
    }
    EXPECT_EQ(listed, made);
}
