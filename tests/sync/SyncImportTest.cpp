/*
 * Applies received sync items to a desktop store and checks the rows, files and refusal texts that
 * result. Items expected to pass go through apply; those expected to fail go through
 * refusalOfApply, whose text starts with "error: " for unexpected failures and has no such prefix
 * for deliberate refusals. Tests then read the rows, counts and photo folder back, since a refused
 * item must leave them as they were. Much depends on order: a protocol has to exist before its
 * photos and signature, and once it is finalized its contents are closed. The last test exports
 * from one store and imports into another.
 */
#include "store/records/Companions.h"
#include "store/repositories/AuditLog.h"
#include "store/sql/RowWriter.h"
#include "support/Printers.h"
#include "support/SyncFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace welmora::sync;
using namespace welmora::store;
using welmora::test::await;
using welmora::test::SyncFixture;

namespace {

// Names the draft by the number the fixture gave it. Tests that first import the phone's version
// of p1 expect another number, because that import replaces the stored one.
const QString kClosedP1 = QStringLiteral(
    "Protokół WYD/p1 jest zamknięty — jego treści nie można zmienić przez synchronizację. Do "
    "poprawki zamkniętego dokumentu służy korekta.");

// Starts each test with the draft p1 in place, so child items such as photos and markers have an
// open protocol to belong to.
struct ImportFixture : SyncFixture {
    ImportFixture() { addDraft("p1"); }

    // Gives an empty optional when no row has the id, which lets tests compare with std::nullopt
    // to show that nothing was stored.
    template <class R>
    std::optional<R> row(const QString& id)
    {
        return await(repo.findById<R>(id));
    }

    // Every file below the support directory's photos folder.
    QStringList photoFiles() const
    {
        QStringList files;
        QDirIterator it(dir.filePath("photos"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Paths are made relative to the temporary directory, so they can be compared with
            // fixed text such as photos/2026/p1/f1.png.
            files << QDir(dir.path()).relativeFilePath(it.next());
        }
        // The iterator promises no order, and tests compare whole lists taken before and after an
        // import.
        files.sort();
        return files;
    }

    // An Ed25519 seed is 32 bytes. A fixed one gives the same key, and so the same signatures, on
    // each run.
    Ed25519KeyPair key = Ed25519KeyPair::fromSeed(QByteArray(32, '\x07'));
};

}  // namespace

// A received client replaces the stored one as a whole: an optional field the item leaves out
// becomes null instead of keeping its old value. The second item therefore omits both phone and
// deviceId.
TEST(SyncImport, ClientTakesThePhonesValuesAndClearsWhatIsMissing)
{
    ImportFixture f;
    auto received = f.clientItem("c9", 4);
    f.apply(received);
    std::optional<Client> stored = f.row<Client>("c9");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->fullName(), "Jan Kowalski");
    EXPECT_EQ(stored->phone(), "600100200");
    EXPECT_EQ(stored->version(), 4);
    EXPECT_EQ(stored->deviceId(), "phone-dev");

    // Without deviceId, and without phone: "zdalne", and the phone is cleared.
    received =
        f.item("c9", SyncEntityType::client, 5,
               {{"createdAt", f.nowIso()}, {"updatedAt", f.nowIso()}, {"fullName", "Jan K."}});
    f.apply(received);
    stored = f.row<Client>("c9");
    EXPECT_EQ(stored->deviceId(), "zdalne");
    EXPECT_EQ(stored->phone(), std::nullopt);
    EXPECT_EQ(stored->isDeleted(), false);
    EXPECT_EQ(stored->version(), 5);
}

// Unlike a client's phone, the photo path and the due date survive an update that does not mention
// them, because they are kept on the desktop.
TEST(SyncImport, VehicleUpdateKeepsPhotoAndDueDates)
{
    ImportFixture f;
    VehiclesCompanion local;
    // Written straight to the row, since the item applied below does not carry these two values.
    local.setPhotoPath("/foto/v1.jpg").setOcExpiresAt(f.clock.now());
    await(updateRows(f.db, local, "\"id\" = ?", SqlArgs{QStringLiteral("v1")}));
    f.apply(f.item("v1", SyncEntityType::vehicle, 3,
                   SyncFixture::with(f.common(), {{"registrationNumber", "WX 2"},
                                                  {"productionYear", 2019.7},
                                                  {"make", "Skoda"}})));
    const std::optional<Vehicle> v = f.row<Vehicle>("v1");
    EXPECT_EQ(v->registrationNumber(), "WX 2");
    // The fraction is dropped, not rounded: 2019.7 gives 2019, where rounding would give 2020.
    EXPECT_EQ(v->productionYear(), 2019);
    EXPECT_EQ(v->make(), "Skoda");
    EXPECT_EQ(v->photoPath(), "/foto/v1.jpg");
    EXPECT_EQ(v->ocExpiresAt(), f.storedNow());
    EXPECT_EQ(v->version(), 3);
}

// Dropping a fraction is accepted, but a value too large for the column's integer is not. 1e30 is
// far above the 64-bit maximum of about 9.2e18, so the whole item is refused, and neither a row
// nor an audit entry may remain.
TEST(SyncImport, NumbersOutOfRangeAreRefusedNotCut)
{
    ImportFixture f;
    auto received = f.protocolItem("p7");
    // Changes the existing member in place; appending a second mileageKm would leave two members
    // with one key.
    for (auto& [key, value] : received.fields) {
        if (key == "mileageKm") {
            value = 1e30;
        }
    }
    EXPECT_EQ(f.refusalOfApply(received),
              "Wartość pola mileageKm jest poza dopuszczalnym zakresem.");
    EXPECT_EQ(f.row<Protocol>("p7"), std::nullopt);
    EXPECT_EQ(f.count("audit_events"), 0);
}

// The audit entry belongs to the creation of the row. The second item finds p7 already stored, so
// it raises the version to 2 without adding another entry.
TEST(SyncImport, ANewProtocolIsAuditedOnceAndAnUpdateNotAgain)
{
    ImportFixture f;
    f.apply(f.protocolItem("p7"));
    f.apply(f.protocolItem("p7", "draft", 2));
    const std::vector<AuditEvent> events = f.all<AuditEvent>();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action(), AuditAction::created);
    EXPECT_EQ(events[0].entityType(), "Protocol");
    EXPECT_EQ(events[0].entityId(), "p7");
    EXPECT_EQ(events[0].details(),
              "Zaimportowano przez synchronizację (utworzono na innym urządzeniu)");
    const std::optional<Protocol> p = f.row<Protocol>("p7");
    EXPECT_EQ(p->version(), 2);
    EXPECT_EQ(p->mileageKm(), 120500);
    EXPECT_EQ(p->fuelLevel(), "1/2");
}

// The finalizing item itself is accepted because the stored p1 is still a draft when it arrives.
// From then on the stored status decides.
TEST(SyncImport, ADraftArrivingFinalizedClosesItAgainstLaterItems)
{
    ImportFixture f;
    f.apply(f.protocolItem("p1", "finalized", 2));
    EXPECT_EQ(f.row<Protocol>("p1")->status(), ProtocolStatus::finalized);
    // The stored document number of the phone's row names it now.
    const QString closed = QStringLiteral(
        "Protokół WYD/2026/0007-ABCDEF01 jest zamknięty — jego treści nie można zmienić przez "
        "synchronizację. Do poprawki zamkniętego dokumentu służy korekta.");
    EXPECT_EQ(f.refusalOfApply(f.photoItem("f1", "p1", "JPEG")), closed);
    EXPECT_EQ(f.refusalOfApply(f.markerItem("m1", "p1", 0.5, 0.5)), closed);
    EXPECT_EQ(f.refusalOfApply(f.signatureItem("p1", "PNG")), closed);
    // A higher version does not reopen the protocol: version 3 as a draft is refused although 2 is
    // stored.
    EXPECT_EQ(f.refusalOfApply(f.protocolItem("p1", "draft", 3)), closed);
    EXPECT_EQ(f.count("photos"), 0);
    EXPECT_TRUE(f.photoFiles().isEmpty());
}

TEST(SyncImport, PhotoIsStoredUnderItsIdWithANormalisedExtension)
{
    struct Case {
        JsonValue extension;
        const char* stored;
    };
    // Letters are lowered and a missing dot is added, so "HEIC" becomes ".heic". An extension
    // outside the accepted ones, an empty one or a null falls back to ".jpg", which also keeps the
    // text of "../x" out of the path.
    const Case cases[] = {
        {"png", ".png"},    {".png", ".png"},      {"HEIC", ".heic"},
        {".JPEG", ".jpeg"}, {".webp", ".webp"},    {"gif", ".jpg"},
        {"", ".jpg"},       {JsonValue(), ".jpg"}, {"../x", ".jpg"},
    };
    // A fresh store for each case makes f1 a new photo and its file the sole entry in the folder.
    for (const Case& c : cases) {
        ImportFixture f;
        f.apply(f.photoItem("f1", "p1", "JPEG-bytes", c.extension));
        const std::optional<Photo> photo = f.row<Photo>("f1");
        ASSERT_TRUE(photo);
        // The folder year is the UTC year of the photo's creation time.
        EXPECT_EQ(f.photoFiles(), QStringList{QStringLiteral("photos/2026/p1/f1") + c.stored});
        EXPECT_EQ(QFileInfo(photo->filePath()).fileName(), QStringLiteral("f1") + c.stored);
        EXPECT_EQ(SyncFixture::readFile(photo->filePath()), QByteArray("JPEG-bytes"));
        EXPECT_EQ(photo->sha256Hash(), SyncFixture::hashOf("JPEG-bytes"));
        EXPECT_EQ(photo->angle(), PhotoAngle::front);
        EXPECT_EQ(photo->source(), PhotoSource::camera);
    }
}

// When the item names no protocol, the one in the stored photo row is used to judge whether it is
// closed. The same item thus has two outcomes: an unexpected error while p1 is a draft, and the
// closed-protocol refusal once it is finalized.
TEST(SyncImport, PhotoWithoutProtocolIdIsJudgedByTheDesktopsRow)
{
    ImportFixture f;
    f.apply(f.photoItem("f1", "p1", "JPEG"));
    auto received = f.photoItem("f1", "p1", "JPEG2");
    std::erase_if(received.fields, [](const auto& member) { return member.first == "protocolId"; });
    // A draft: the key is still needed for storing, an unexpected error.
    const std::optional<QString> draftOutcome = f.refusalOfApply(received);
    ASSERT_TRUE(draftOutcome);
    EXPECT_TRUE(draftOutcome->startsWith("error: ")) << draftOutcome->toStdString();
    // The refusal now comes before the missing key can cause the earlier error.
    f.finalize("p1");
    EXPECT_EQ(f.refusalOfApply(received), kClosedP1);
}

// A row stored for a closed protocol cannot be rewritten by an item that
// names a draft (or nothing): the guard looks at the stored row's protocol
// too, and answers with the closed-protocol refusal instead of the database's
// refusal.
TEST(SyncImport, ChildRowsOfAClosedProtocolAreRefusedWhateverTheItemNames)
{
    // Here p1 gets closed while p2 stays a draft, so an item naming p2 would pass if only its own
    // fields were looked at.
    ImportFixture f;
    f.addProtocol("p2", "c1", "v1");
    const auto amendment = f.item("a1", SyncEntityType::amendment, 1,
                                  SyncFixture::with(f.common(), {{"originalProtocolId", "p1"},
                                                                 {"reason", "literówka"},
                                                                 {"changedByName", "Ewa"},
                                                                 {"changesDescription", "opis"}}));
    const auto seal = f.sealItem("s0", "p1", 0, "GENESIS", f.key);
    // The photo and the marker have to be stored before finalize, since a closed protocol refuses
    // them.
    f.apply(f.photoItem("f1", "p1", "JPEG"));
    f.apply(f.markerItem("m1", "p1", 0.5, 0.5));
    f.apply(seal);
    f.finalize("p1");
    f.apply(amendment);  // a new amendment is how a closed protocol is corrected
    const QStringList filesBefore = f.photoFiles();

    // Works on a copy, so the result has no protocolId while the item passed in stays whole.
    auto withoutProtocolId = [](SyncItem item) {
        std::erase_if(item.fields, [](const auto& member) { return member.first == "protocolId"; });
        return item;
    };
    struct Case {
        const char* name;
        SyncItem item;
    };
    const Case cases[] = {
        {"photo naming a draft", f.photoItem("f1", "p2", "JPEG2")},
        {"marker naming a draft", f.markerItem("m1", "p2", 0.25, 0.25)},
        {"marker naming nothing", withoutProtocolId(f.markerItem("m1", "p2", 0.25, 0.25))},
        {"stored amendment again", amendment},
        {"stored seal again", seal},
    };
    // One store serves all five cases, because a refused item must leave nothing behind that could
    // affect the next.
    for (const Case& c : cases) {
        EXPECT_EQ(f.refusalOfApply(c.item), kClosedP1) << c.name;
    }
    // Both the owner and the hash are checked: the row must neither move to p2 nor take over the
    // hash of "JPEG2".
    EXPECT_EQ(f.row<Photo>("f1")->protocolId(), "p1");
    EXPECT_EQ(f.row<Photo>("f1")->sha256Hash(), SyncFixture::hashOf("JPEG"));
    EXPECT_EQ(f.row<DamageMarker>("m1")->protocolId(), "p1");
    EXPECT_EQ(f.row<DamageMarker>("m1")->x(), 0.5);
    EXPECT_EQ(f.photoFiles(), filesBefore);
    EXPECT_EQ(f.count("amendments"), 1);
    EXPECT_EQ(f.count("protocol_seals"), 1);
    // The draft's own new items still pass.
    f.apply(f.markerItem("m2", "p2", 0.25, 0.25));
    EXPECT_EQ(f.row<DamageMarker>("m2")->protocolId(), "p2");
}

// The protocol is looked up before the photo is written, so an item that comes too early leaves no
// orphaned file.
TEST(SyncImport, PhotoOfAnUnknownProtocolWritesNoFile)
{
    ImportFixture f;
    const std::optional<QString> outcome = f.refusalOfApply(f.photoItem("f1", "p-unknown", "JPEG"));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->contains("Zdjęcie przyszło przed protokołem p-unknown"))
        << outcome->toStdString();
    EXPECT_TRUE(f.photoFiles().isEmpty());
    EXPECT_EQ(f.count("photos"), 0);
}

// Covers the files of a refused update: the new bytes must not turn up under p2, nor as an extra
// file beside the old one under p1.
TEST(SyncImport, PhotoWhoseRowIsRefusedLeavesNoFile)
{
    ImportFixture f;
    f.addProtocol("p2", "c1", "v1");
    f.apply(f.photoItem("f1", "p1", "JPEG"));
    f.finalize("p1");
    const QStringList before = f.photoFiles();
    // The item names the draft p2, but the stored row belongs to the closed
    // p1: the update is refused, and nothing stays on disk.
    const std::optional<QString> outcome = f.refusalOfApply(f.photoItem("f1", "p2", "OTHER"));
    EXPECT_EQ(outcome, kClosedP1);
    EXPECT_EQ(f.photoFiles(), before);
    EXPECT_EQ(f.row<Photo>("f1")->protocolId(), "p1");
}

// A new photo's file goes into place while its row is committed, a
// replacing one's only after: whichever the database refuses, the folder is
// left as it was, an earlier file of the same photo included.
TEST(SyncImport, PhotoWhoseRowTheDatabaseRefusesLeavesTheFolderAsItWas)
{
    // f1 is stored before the triggers exist, so that there is an earlier file which a failed
    // replacement could damage.
    ImportFixture f;
    f.apply(f.photoItem("f1", "p1", "JPEG"));
    const QString earlier = f.row<Photo>("f1")->filePath();
    for (const char* event : {"INSERT", "UPDATE"}) {
        // One arg call fills each %1, so the first pass creates refuse_photo_INSERT, which aborts
        // before an insert on photos.
        const qint64 created = await(
            f.db.execute(QString("CREATE TRIGGER refuse_photo_%1 BEFORE %1 ON photos BEGIN SELECT "
                                 "RAISE(ABORT, 'odmowa'); END")
                             .arg(event),
                         {}, {}));
        Q_UNUSED(created);
    }
    const QStringList before = f.photoFiles();
    // f2 is a new photo and f1 replaces a stored one, which covers both ways of putting a file
    // into place.
    for (const char* id : {"f2", "f1"}) {
        const std::optional<QString> outcome = f.refusalOfApply(f.photoItem(id, "p1", "NOWE"));
        ASSERT_TRUE(outcome) << id;
        // An abort raised by the database counts as an unexpected error, so it carries the prefix
        // that sync refusals lack.
        EXPECT_TRUE(outcome->startsWith("error: ")) << outcome->toStdString();
        EXPECT_EQ(f.photoFiles(), before) << id;
    }
    // The list of names would look the same if the old file had been overwritten, so its content
    // is read as well.
    EXPECT_EQ(SyncFixture::readFile(earlier), QByteArray("JPEG"));
    EXPECT_EQ(f.count("photos"), 1);
}

TEST(SyncImport, PhotoWithAnUnsafeIdIsRefusedBeforeAnyFile)
{
    ImportFixture f;
    // The id becomes a file name, so it must not act as a path: "../../escape" and ".." climb out
    // of the folder, "a/b" adds a level, and "CON" is a reserved device name on Windows.
    for (const char* id : {"../../escape", "a/b", "..", "CON"}) {
        const std::optional<QString> outcome = f.refusalOfApply(f.photoItem(id, "p1", "JPEG"));
        ASSERT_TRUE(outcome) << id;
        EXPECT_TRUE(outcome->contains("Identyfikator zdjęcia ma nieoczekiwaną postać"))
            << outcome->toStdString();
    }
    EXPECT_TRUE(f.photoFiles().isEmpty());
    EXPECT_EQ(f.count("photos"), 0);
}

// A photo row is of no use without its bytes, so an item lacking them fails and leaves no row.
TEST(SyncImport, PhotoWithoutPayloadFailsBeforeWriting)
{
    ImportFixture f;
    const std::optional<QString> outcome = f.refusalOfApply(f.photoItem("f1", "p1", {}));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->startsWith("error: "));
    EXPECT_EQ(f.count("photos"), 0);
}

// The second signature takes the place of the first under the fixed name podpis.png. The
// protocol's version and updatedAt must stay as they were, so the arrival of a signature does not
// look like an edit of the protocol.
TEST(SyncImport, SignatureReplacesTheImageAndOnlyItsPath)
{
    ImportFixture f;
    const Protocol before = *f.row<Protocol>("p1");
    f.apply(f.signatureItem("p1", "PNG-1"));
    f.apply(f.signatureItem("p1", "PNG-2"));
    const Protocol after = *f.row<Protocol>("p1");
    // Must be an ASSERT, because the lines below dereference the path.
    ASSERT_TRUE(after.signaturePngPath());
    EXPECT_EQ(QFileInfo(*after.signaturePngPath()).fileName(), "podpis.png");
    EXPECT_EQ(SyncFixture::readFile(*after.signaturePngPath()), QByteArray("PNG-2"));
    EXPECT_EQ(after.version(), before.version());
    EXPECT_EQ(after.updatedAt(), before.updatedAt());
}

// The manifest lists a protocol before its signature, so a signature without a stored protocol is
// reported as an error of order and not as a refusal of content.
TEST(SyncImport, SignatureOfAnUnknownProtocolIsAnOrderError)
{
    ImportFixture f;
    EXPECT_EQ(f.refusalOfApply(f.signatureItem("p-x", "PNG")),
              "error: Podpis przyszedł przed protokołem p-x — kolejność manifestu została "
              "naruszona.");
}

// A signature names its protocol twice, in the item id before "#podpis" and in its protocolId
// field. The two must agree, or the closed check could look at one protocol while the image goes
// to the other.
TEST(SyncImport, SignatureWhoseTwoProtocolIdsDifferIsRefused)
{
    ImportFixture f;
    f.addProtocol("p2", "c1", "v1", ProtocolStatus::finalized);
    // The item id names the draft p1, its fields the closed p2.
    const std::optional<QString> outcome = f.refusalOfApply(f.signatureItem("p1", "PNG", "p2"));
    // The mismatch is named, not the closed state of p2, so this check comes before the
    // closed-protocol one.
    EXPECT_EQ(outcome,
              "Odrzucono pozycję p1#podpis: podpis wskazuje inny protokół (p2) niż "
              "identyfikator pozycji.");
    EXPECT_EQ(f.row<Protocol>("p2")->signaturePngPath(), std::nullopt);
    EXPECT_EQ(f.row<Protocol>("p1")->signaturePngPath(), std::nullopt);
    EXPECT_TRUE(f.photoFiles().isEmpty());
}

// Coordinates run from 0 to 1 with both ends included: 1.2 is refused, while 1.0 and 0.0 pass. The
// refused attempt leaves the id m1 free for the second item.
TEST(SyncImport, MarkerOutsideTheDrawingWritesNothing)
{
    ImportFixture f;
    EXPECT_EQ(f.refusalOfApply(f.markerItem("m1", "p1", 1.2, 0.5)),
              "Odrzucono pozycję m1: współrzędna x znacznika leży poza rysunkiem.");
    EXPECT_EQ(f.count("damage_markers"), 0);
    f.apply(f.markerItem("m1", "p1", 1.0, 0.0));
    const std::optional<DamageMarker> m = f.row<DamageMarker>("m1");
    EXPECT_EQ(m->x(), 1.0);
    EXPECT_EQ(m->kind(), DamageKind::dent);
    EXPECT_EQ(m->note(), "wgniecenie");
}

// The same item fails the second time although nothing in it changed. As p1 is still a draft here,
// the failure is an unexpected error; with a closed p1 it would be the closed-protocol refusal.
TEST(SyncImport, AmendmentArrivesOnceAndCannotBeRewritten)
{
    ImportFixture f;
    const auto amendment = f.item("a1", SyncEntityType::amendment, 1,
                                  SyncFixture::with(f.common(), {{"originalProtocolId", "p1"},
                                                                 {"reason", "literówka"},
                                                                 {"changedByName", "Ewa"},
                                                                 {"changesDescription", "opis"}}));
    f.apply(amendment);
    EXPECT_EQ(f.row<Amendment>("a1")->reason(), "literówka");
    const std::optional<QString> again = f.refusalOfApply(amendment);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->startsWith("error: "));
}

TEST(SyncImport, ErasedClientsAreNotTakenBack)
{
    ImportFixture f;
    AuditLog audit(f.db, f.clock);
    // No client row is ever created here: the audit entry alone is what marks the id as erased.
    await(
        audit.record(f.db, AuditAction::erased, "Client", "c-erased", QStringLiteral("usunięty")));
    EXPECT_EQ(f.refusalOfApply(f.clientItem("c-erased", 3)),
              "Odrzucono pozycję c-erased: dane tego klienta usunięto na jego żądanie i nie są "
              "przyjmowane ponownie.");
    EXPECT_EQ(f.row<Client>("c-erased"), std::nullopt);

    SyncManifest phone;
    phone.entries = {ManifestEntry{"c-erased", SyncEntityType::client, 3, f.clock.now(),
                                   std::nullopt, std::nullopt},
                     ManifestEntry{"c-new", SyncEntityType::client, 1, f.clock.now(), std::nullopt,
                                   std::nullopt}};
    // Neither client is known locally, so without the list of erased ids the plan would request
    // both. Skipping c-erased here spares the phone an upload that the import would refuse.
    const SyncPlan plan =
        computePlan(await(f.repo.localIndex()), phone, await(f.repo.erasedClientIds()));
    EXPECT_EQ(plan.requestedIds, std::vector<QString>{"c-new"});
    EXPECT_EQ(plan.skippedIds, std::vector<QString>{"c-erased"});
}

TEST(SyncImport, OverlappingUploadsAreAppliedOneAtATime)
{
    ImportFixture f;
    // The protocol closes with the first upload; the photo sent at the same
    // time must meet the closed protocol, not slip in before it.
    QCoro::Task<void> close = f.repo.applyItem(f.protocolItem("p1", "finalized", 2));
    // QCoro tasks start running when they are created, so both imports are under way before either
    // is awaited.
    QCoro::Task<void> photo = f.repo.applyItem(f.photoItem("f1", "p1", "JPEG"));
    await(std::move(close));
    const QString closed = QStringLiteral(
        "Protokół WYD/2026/0007-ABCDEF01 jest zamknięty — jego treści nie można zmienić przez "
        "synchronizację. Do poprawki zamkniętego dokumentu służy korekta.");
    try {
        // The photo task must end in SyncRejection. Normal completion is reported as a failure,
        // and another type of exception escapes and fails the test.
        await(std::move(photo));
        ADD_FAILURE() << "the photo was stored";
    } catch (const SyncRejection& e) {
        EXPECT_EQ(e.message(), closed);
    }
    EXPECT_EQ(f.count("photos"), 0);
    EXPECT_TRUE(f.photoFiles().isEmpty());
}

// A seal is stored if its hash matches its content, its signature matches its key, and it
// continues the protocol's chain. The first seal has sequence 0 and names "GENESIS" as its
// predecessor; the next has sequence 1 and names the first one's nodeHash.
TEST(SyncImport, SealsAreStoredOnlyWhenTheyVerifyAndContinueTheChain)
{
    ImportFixture f;
    const auto first = f.sealItem("s0", "p1", 0, "GENESIS", f.key);
    const QString firstNode = wire::requiredText(first.fields, u"nodeHash");

    struct Case {
        const char* name;
        SyncItem seal;
        const char* reason;
    };
    // Replaces the value of a member that is already there and leaves the other fields alone, so
    // the hash and signature are not recomputed. A key that is absent changes nothing.
    auto changed = [](SyncItem item, const char* key, JsonValue value) {
        for (auto& [k, v] : item.fields) {
            if (k == QLatin1String(key)) {
                v = value;
            }
        }
        return item;
    };
    const Ed25519KeyPair other = Ed25519KeyPair::fromSeed(QByteArray(32, '\x09'));
    // Has the same content as the first seal but is signed with the other key. Moving just its
    // signature into the first seal keeps the hash right, so the signature check is the one that
    // must fail.
    const auto otherSigned = f.sealItem("s0", "p1", 0, "GENESIS", other);
    const Case refused[] = {
        {"payload changed", changed(first, "payloadHash", QString(64, 'b')),
         "skrót węzła integralności nie zgadza się z jego treścią"},
        {"signed by another key",
         changed(first, "signature", wire::requiredText(otherSigned.fields, u"signature")),
         "podpis węzła integralności jest nieprawidłowy"},
        {"not a signature", changed(first, "signature", "AAAA"),
         "podpis węzła integralności jest nieprawidłowy"},
        {"first seal not at the start", f.sealItem("s0", "p1", 0, firstNode, f.key),
         "węzeł integralności nie pasuje do łańcucha protokołu"},
        {"second before the first", f.sealItem("s1", "p1", 1, firstNode, f.key),
         "węzeł integralności nie pasuje do łańcucha protokołu"},
    };
    // These run against an empty chain. The last two seals are properly built and signed, and fail
    // purely because of their place: sequence 0 with a predecessor other than "GENESIS", and
    // sequence 1 with no first seal stored.
    for (const Case& c : refused) {
        EXPECT_EQ(f.refusalOfApply(c.seal),
                  QString("Odrzucono pozycję %1: %2.").arg(c.seal.id, QString::fromUtf8(c.reason)))
            << c.name;
    }
    EXPECT_EQ(f.count("protocol_seals"), 0);

    f.apply(first);
    const auto second = f.sealItem("s1", "p1", 1, firstNode, f.key);
    // Another seal at a taken place, or one that names a wrong predecessor.
    EXPECT_TRUE(f.refusalOfApply(f.sealItem("s0-bis", "p1", 0, "GENESIS", f.key)));
    // Uses the id and sequence of the real second seal with a wrong predecessor. Its refusal must
    // not use up that place, which the next line fills.
    EXPECT_TRUE(f.refusalOfApply(f.sealItem("s1", "p1", 1, QString(64, 'c'), f.key)));
    // A seal at sequence 1 naming firstNode was refused while the chain was empty; it passes now
    // that the first seal is stored.
    f.apply(second);
    EXPECT_EQ(f.count("protocol_seals"), 2);
    const std::optional<ProtocolSeal> stored = f.row<ProtocolSeal>("s1");
    EXPECT_EQ(stored->sequence(), 1);
    EXPECT_EQ(stored->deviceId(), "zdalne");
    EXPECT_EQ(stored->devicePublicKey(), f.key.publicKeyBase64());
}

// Fills one store, sends its whole manifest through the wire form into a second store and compares
// the rows. Both stores begin with the same client, vehicle and draft from the fixture, so the
// import has to update rows as well as insert them.
TEST(SyncRoundTrip, EveryRecordTypeArrivesAsItLeft)
{
    ImportFixture from;
    const auto t = from.clock.now();
    // A deleted client with a line break in its notes and a large version, to show that deletions
    // travel too and that no value is reset on the way.
    await(insertRow(from.db, ClientsCompanion::insert("c2", t, t, "Zofia Żak")
                                 .setEmail("z@example.pl")
                                 .setNotes("notatka\nw dwóch liniach")
                                 .setIsDeleted(true)
                                 .setVersion(100003)));
    await(insertRow(from.db, VehiclesCompanion::insert("v2", t, t, "KR 9")
                                 .setMake("Fiat")
                                 .setProductionYear(2011)
                                 .setVin("VIN1")));
    from.apply(from.photoItem("f1", "p1", QByteArray(5000, 'J'), ".png"));
    // 0.03125 is 1/32, which binary floating point holds exactly, and 1.0 is the upper edge of the
    // drawing.
    from.apply(from.markerItem("m1", "p1", 0.03125, 1.0));
    from.apply(from.signatureItem("p1", "PNG-signature"));
    from.apply(from.item("a1", SyncEntityType::amendment, 2,
                         SyncFixture::with(from.common(), {{"originalProtocolId", "p1"},
                                                           {"reason", "powód"},
                                                           {"changedByName", "Ewa"},
                                                           {"changesDescription", "zmiana"}})));
    from.apply(from.sealItem("s0", "p1", 0, "GENESIS", from.key));

    ImportFixture to;
    // Sets the receiver an hour ahead, so a time taken from its own clock instead of the item
    // would show up in the comparisons.
    to.clock.advanceSecs(3600);
    const std::vector<ManifestEntry> manifest = await(from.repo.buildManifest());
    // Two clients, two vehicles, the protocol, its signature, the photo, the marker, the amendment
    // and the seal make ten. The deleted client c2 is among them.
    ASSERT_EQ(manifest.size(), 10u);
    // Items are applied in manifest order with no sorting here, so the test also relies on the
    // manifest putting a protocol before the items that belong to it.
    for (const ManifestEntry& entry : manifest) {
        const std::optional<SyncItem> item = await(from.repo.exportItem(entry.id));
        ASSERT_TRUE(item) << entry.id.toStdString();
        // Through the wire form: the meta text and the payload.
        const SyncItem received = parseSyncItem(item->payload, item->encodedMeta());
        to.apply(received);
    }

    // Each store keeps its files in its own directory, so the two path fields differ by nature and
    // are left out. The files behind them are compared by content further down.
    const auto withoutPaths = [](JsonFields fields) {
        std::erase_if(fields, [](const auto& f) {
            return f.first == "signaturePngPath" || f.first == "filePath";
        });
        return fields;
    };
    EXPECT_EQ(to.all<Client>(), from.all<Client>());
    EXPECT_EQ(to.all<Vehicle>(), from.all<Vehicle>());
    EXPECT_EQ(to.all<Amendment>(), from.all<Amendment>());
    EXPECT_EQ(to.all<DamageMarker>(), from.all<DamageMarker>());
    EXPECT_EQ(to.all<ProtocolSeal>(), from.all<ProtocolSeal>());
    // p1 existed on both sides, so it must have been updated in place and not added a second time.
    ASSERT_EQ(to.all<Protocol>().size(), 1u);
    EXPECT_EQ(withoutPaths(to.all<Protocol>()[0].toJsonFields()),
              withoutPaths(from.all<Protocol>()[0].toJsonFields()));
    ASSERT_EQ(to.all<Photo>().size(), 1u);
    EXPECT_EQ(withoutPaths(to.all<Photo>()[0].toJsonFields()),
              withoutPaths(from.all<Photo>()[0].toJsonFields()));
    EXPECT_EQ(SyncFixture::readFile(to.all<Photo>()[0].filePath()), QByteArray(5000, 'J'));
    EXPECT_EQ(SyncFixture::readFile(*to.all<Protocol>()[0].signaturePngPath()),
              QByteArray("PNG-signature"));
    // A protocol the other side already had gets no audit entry.
    EXPECT_EQ(to.count("audit_events"), 0);
}
