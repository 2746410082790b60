/*
 * Checks how stored rows become a manifest, exportable items and a lookup index, and how that
 * index is weighed against a phone's manifest to decide what to request. Most tests seed a
 * database through StoreFixture, whose repository then answers buildManifest, exportItem and
 * localIndex; the plan tests need no database and feed hand-made entries to computePlan. A
 * signature is not inserted as a row: it comes from the protocol's image path together with the
 * file on disk, so tests that want one write the file first and then set the path.
 */
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/Printers.h"
#include "support/SyncFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace welmora::sync;
using namespace welmora::store;
using welmora::test::await;
using welmora::test::SyncFixture;

namespace {

// The client c1 and vehicle v1 in the expected lists are not inserted here directly; they come
// from SyncFixture.
struct StoreFixture : SyncFixture {
    // A client, a vehicle, a draft protocol p1 with a photo, a marker, an
    // amendment and a seal, and a soft-deleted client.
    StoreFixture()
    {
        // The photo, marker, amendment and seal below all name p1 as their protocol, so it goes in
        // first.
        addDraft("p1");
        // One instant serves as both created and updated time. The export test rebuilds it later
        // from clock.now(), which works as long as nothing advances the fixture clock.
        const auto t = clock.now();
        await(insertRow(db, ClientsCompanion::insert("gone", t, t, "Usunięty").setIsDeleted(true)));
        // The upper-case suffix matters: the export test expects ".JPG" back, so folding it to
        // lower case would show.
        photoPath = writeFile("photos/2026/p1/f1.JPG", "photo-bytes");
        await(insertRow(
            db, PhotosCompanion::insert("f1", t, t, "p1", photoPath, hashOf("photo-bytes"), t)
                    .setAngle(PhotoAngle::rear)));
        // The whole number 1.0 is there for the JSON check, which expects "1.0" and not "1".
        await(insertRow(db, DamageMarkersCompanion::insert("m1", t, t, "p1", DamageView::top,
                                                           DamageKind::chip, 1.0, 0.25)));
        await(insertRow(db, AmendmentsCompanion::insert("a1", t, t, "p1", "powód", "Ewa", "opis")));
        // A seal takes a single time and no update time, unlike the rows above; the manifest still
        // has to give it version 1 and a date.
        await(insertRow(db, ProtocolSealsCompanion::insert("s1", "p1", 0, SealKind::seal, "GENESIS",
                                                           "ph", "nh", "sig", "pk", t)));
    }

    // Creates missing folders and returns the full path, the form the rows store. A file that
    // cannot be opened marks the test as failed but lets it run on. The local QFile closes on
    // return, so the content is on disk before a caller uses the path.
    QString writeFile(const QString& relative, const QByteArray& content)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Sets one column on the row picked by id. The helper does not look for the file, which lets a
    // test point a protocol at an image that does not exist.
    void setSignature(const QString& protocolId, const std::optional<QString>& path)
    {
        ProtocolsCompanion change;
        change.setSignaturePngPath(path);
        await(updateRows(db, change, "\"id\" = ?", SqlArgs{protocolId}));
    }

    // Kept so a test can delete the file behind f1 while its row stays.
    QString photoPath;
};

// A missing item turns into "(none)", so the comparison fails with readable text instead of
// reading an empty optional.
QString fieldsJson(const std::optional<SyncItem>& item)
{
    return item ? QString::fromUtf8(writeJson(item->fields)) : QStringLiteral("(none)");
}

}  // namespace

// Compares id and type pairs as one ordered list, so a missing, extra or moved entry fails. The
// indexes used afterwards rely on that order; at() throws on a short list, which matters because
// the list check itself does not stop the test.
TEST(SyncManifest, ListsEveryTableInOrderWithTheSignatureAfterItsProtocol)
{
    StoreFixture f;
    const QString signature = f.writeFile("photos/2026/p1/podpis.png", "PNG!");
    f.setSignature("p1", signature);

    const std::vector<ManifestEntry> entries = await(f.repo.buildManifest());
    std::vector<std::pair<QString, SyncEntityType>> kinds;
    for (const ManifestEntry& e : entries) {
        kinds.emplace_back(e.id, e.type);
    }
    const std::vector<std::pair<QString, SyncEntityType>> expected{
        {"c1", SyncEntityType::client},           {"gone", SyncEntityType::client},
        {"v1", SyncEntityType::vehicle},          {"p1", SyncEntityType::protocol},
        {"p1#podpis", SyncEntityType::signature}, {"f1", SyncEntityType::photo},
        {"a1", SyncEntityType::amendment},        {"m1", SyncEntityType::damageMarker},
        {"s1", SyncEntityType::protocolSeal},
    };
    EXPECT_EQ(kinds, expected);

    // Hash and size come from the file's content: "PNG!" is 4 bytes. The version is borrowed from
    // the protocol, entry 3.
    const ManifestEntry& sig = entries.at(4);
    EXPECT_EQ(sig.contentHash, SyncFixture::hashOf("PNG!"));
    EXPECT_EQ(sig.byteSize, 4);
    EXPECT_EQ(sig.version, entries.at(3).version);
    // The photo's hash is the one stored in its row and its size stays unset, unlike the
    // signature's.
    const ManifestEntry& photo = entries.at(5);
    EXPECT_EQ(photo.contentHash, SyncFixture::hashOf("photo-bytes"));
    EXPECT_EQ(photo.byteSize, std::nullopt);
    EXPECT_EQ(entries.at(0).contentHash, std::nullopt);
    EXPECT_TRUE(entries.at(0).updatedAt.isUtc());
    const ManifestEntry& seal = entries.at(8);
    EXPECT_EQ(seal.version, 1);
    EXPECT_TRUE(seal.updatedAt.isAtSameMomentAs(f.storedNow()));
}

// The two cases are a protocol without a path and one whose path leads nowhere. Manifest and
// export must agree, or an item would be offered that cannot be fetched.
TEST(SyncManifest, NoSignatureEntryWithoutAPathOrAFile)
{
    for (const std::optional<QString>& path :
         {std::optional<QString>(), std::optional<QString>("/nie/ma/podpis.png")}) {
        StoreFixture f;
        f.setSignature("p1", path);
        const std::vector<ManifestEntry> entries = await(f.repo.buildManifest());
        for (const ManifestEntry& e : entries) {
            EXPECT_NE(e.type, SyncEntityType::signature);
        }
        EXPECT_EQ(await(f.repo.exportItem("p1#podpis")), std::nullopt);
    }
}

// Comparing the JSON as text makes key order, number format and explicit nulls part of the check,
// not just the values.
TEST(SyncExport, RecordsCarryTheirFieldsInWireOrder)
{
    StoreFixture f;
    const auto t = SyncFixture::iso(f.clock.now());
    const std::optional<SyncItem> protocol = await(f.repo.exportItem("p1"));
    ASSERT_TRUE(protocol);
    EXPECT_EQ(protocol->type, SyncEntityType::protocol);
    EXPECT_TRUE(protocol->payload.isEmpty());
    EXPECT_EQ(fieldsJson(protocol),
              "{\"createdAt\":\"" + t + "\",\"updatedAt\":\"" + t +
                  "\",\"deviceId\":\"local\",\"isDeleted\":false,\"vehicleId\":\"v1\","
                  "\"clientId\":\"c1\",\"kind\":\"issue\",\"status\":\"draft\","
                  "\"documentNumber\":\"WYD/p1\",\"relatedProtocolId\":null,\"mileageKm\":null,"
                  "\"fuelLevel\":null,\"equipmentNotes\":null,\"damageNotes\":null,"
                  "\"expectedReturnAt\":null,\"finalizedAt\":null}");

    EXPECT_EQ(fieldsJson(await(f.repo.exportItem("m1"))),
              "{\"createdAt\":\"" + t + "\",\"updatedAt\":\"" + t +
                  "\",\"deviceId\":\"local\",\"isDeleted\":false,\"protocolId\":\"p1\","
                  "\"view\":\"top\",\"kind\":\"chip\",\"x\":1.0,\"y\":0.25,\"note\":null}");

    const std::optional<SyncItem> seal = await(f.repo.exportItem("s1"));
    ASSERT_TRUE(seal);
    EXPECT_EQ(seal->version, 1);
    // Seals leave out createdAt, updatedAt and isDeleted; their own timestamp and the device id
    // close the object.
    EXPECT_EQ(fieldsJson(seal),
              "{\"protocolId\":\"p1\",\"sequence\":0,\"kind\":\"seal\",\"amendmentId\":null,"
              "\"prevHash\":\"GENESIS\",\"payloadHash\":\"ph\",\"nodeHash\":\"nh\","
              "\"signature\":\"sig\",\"devicePublicKey\":\"pk\",\"timestamp\":\"" +
                  t + "\",\"deviceId\":\"local\"}");

    // A soft-deleted row is still exported with its flag set, so the deletion itself can be passed
    // on.
    const std::optional<SyncItem> deleted = await(f.repo.exportItem("gone"));
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(findKey(deleted->fields, u"isDeleted")->toBool());
}

TEST(SyncExport, PhotosCarryTheirFileAndExtensionWhileTheFileExists)
{
    StoreFixture f;
    const std::optional<SyncItem> photo = await(f.repo.exportItem("f1"));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->payload, QByteArray("photo-bytes"));
    EXPECT_EQ(photo->contentHash(), SyncFixture::hashOf("photo-bytes"));
    EXPECT_EQ(wire::requiredText(photo->fields, u"extension"), ".JPG");
    EXPECT_EQ(wire::requiredText(photo->fields, u"angle"), "rear");

    // Export needs the bytes, so once the file is gone the photo gives nothing at all, not even
    // its fields.
    QFile::remove(f.photoPath);
    EXPECT_EQ(await(f.repo.exportItem("f1")), std::nullopt);
    // Still listed, with the stored hash.
    bool listed = false;
    for (const ManifestEntry& e : await(f.repo.buildManifest())) {
        listed = listed || (e.id == "f1" && e.contentHash == SyncFixture::hashOf("photo-bytes"));
    }
    EXPECT_TRUE(listed);
}

// Covers ids shorter than the seven-character suffix "#podpis", where cutting it off blindly would
// go out of range, the bare suffix with no protocol id before it, and the empty id.
TEST(SyncExport, UnknownAndShortIdsGiveNothing)
{
    StoreFixture f;
    for (const QString& id : {QStringLiteral("nope"), QStringLiteral("abc"),
                              QStringLiteral("#podpis"), QStringLiteral("")}) {
        EXPECT_EQ(await(f.repo.exportItem(id)), std::nullopt) << id.toStdString();
    }
}

TEST(SyncExport, SignatureItemHoldsOnlyTheProtocolId)
{
    StoreFixture f;
    f.setSignature("p1", f.writeFile("photos/2026/p1/podpis.png", "PNG!"));
    const std::optional<SyncItem> sig = await(f.repo.exportItem("p1#podpis"));
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->type, SyncEntityType::signature);
    EXPECT_EQ(fieldsJson(sig), "{\"protocolId\":\"p1\"}");
    EXPECT_EQ(sig->payload, QByteArray("PNG!"));
}

TEST(FileExtension, IsTheLastComponentsSuffix)
{
    // Dots in folder names and the leading dot of a hidden file do not count, the last dot wins,
    // and a trailing dot gives just ".".
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/photo.jpg", ".jpg"}, {"/a/b.c/photo", ""},        {"/a/.hidden", ""},
        {"/a/x.tar.gz", ".gz"},     {"C:\\a\\b\\f.PNG", ".PNG"}, {"photo.", "."},
    };
    for (const auto& [path, ext] : cases) {
        EXPECT_EQ(fileExtensionOf(path), ext) << path;
    }
}

// With a hash from the phone, the hash alone decides: "same-hash" is skipped even at version 99
// against 5, while "other-hash" is requested at 1 against 5. Without hashes the phone's version
// must be higher: 3 beats 2, but not 3 or 9.
TEST(ComputePlan, RequestsWhatTheDesktopLacksOrHasOlder)
{
    const LocalIndex local{
        {"same-hash", {5, QStringLiteral("h1")}},
        {"other-hash", {5, QStringLiteral("h1")}},
        {"no-local-hash", {5, std::nullopt}},
        {"older", {2, std::nullopt}},
        {"equal", {3, std::nullopt}},
        {"newer", {9, std::nullopt}},
        {"erased", {1, std::nullopt}},
    };
    const auto entry = [](const char* id, qint64 version, std::optional<QString> hash) {
        return ManifestEntry{id,
                             SyncEntityType::client,
                             version,
                             DateTime::utcTime(2026, 1, 1),
                             std::move(hash),
                             std::nullopt};
    };
    SyncManifest phone;
    phone.entries = {
        entry("unknown", 1, std::nullopt),
        entry("same-hash", 1, QStringLiteral("h1")),
        entry("same-hash", 99, QStringLiteral("h1")),
        entry("other-hash", 1, QStringLiteral("h2")),
        entry("no-local-hash", 1, QStringLiteral("h1")),
        entry("older", 3, std::nullopt),
        entry("equal", 3, std::nullopt),
        entry("newer", 3, std::nullopt),
        entry("erased", 7, std::nullopt),
        entry("erased-gone", 1, std::nullopt),
    };
    // The third argument overrides both rules: "erased" is skipped although 7 beats 1, and
    // "erased-gone" although the index does not know it.
    const SyncPlan plan = computePlan(local, phone, {"erased", "erased-gone"});
    EXPECT_EQ(plan.requestedIds,
              (std::vector<QString>{"unknown", "other-hash", "no-local-hash", "older"}));
    // Results keep the phone's order, and a repeated id is reported once per entry.
    EXPECT_EQ(plan.skippedIds, (std::vector<QString>{"same-hash", "same-hash", "equal", "newer",
                                                     "erased", "erased-gone"}));
    EXPECT_EQ(plan.rejectionReason, std::nullopt);
}

TEST(ComputePlan, AnotherProtocolVersionGivesOnlyTheReason)
{
    SyncManifest phone;
    phone.protocolVersion = 2;
    phone.entries = {ManifestEntry{"x", SyncEntityType::client, 1, DateTime::utcTime(2026, 1, 1),
                                   std::nullopt, std::nullopt}};
    // With an empty index x would normally be requested, so the empty lists show that the version
    // check comes first.
    const SyncPlan plan = computePlan({}, phone);
    EXPECT_TRUE(plan.requestedIds.empty());
    EXPECT_TRUE(plan.skippedIds.empty());
    ASSERT_TRUE(plan.rejectionReason);
    EXPECT_TRUE(plan.rejectionReason->contains("jest nowsza"));
}

TEST(LocalIndex, MapsEveryManifestEntry)
{
    StoreFixture f;
    const LocalIndex index = await(f.repo.localIndex());
    // The eight are c1, gone, v1, p1, f1, a1, m1 and s1; no signature path is set here, so there
    // is no ninth entry.
    EXPECT_EQ(index.size(), 8);
    EXPECT_EQ(index.value("f1").contentHash, SyncFixture::hashOf("photo-bytes"));
    EXPECT_EQ(index.value("s1").version, 1);
}
