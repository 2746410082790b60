/*
 * Pins the exact bytes that a protocol seal is built from, so that a change to the format shows up
 * as a failing comparison. GoldenCase holds one set of records; its payload text is hashed, the
 * hash goes into a node text together with the previous seal's hash, a timestamp and a public key,
 * and that node text is signed with Ed25519. The later tests vary one rule at a time: empty
 * inputs, ordering, coordinate rounding, timestamps, Polish plural forms and the digests of files
 * on disk. Constants at the top are shared by several tests, so changing one input means
 * recomputing the golden values that depend on it.
 */
#include "store/integrity/Ed25519KeyPair.h"
#include "store/integrity/SealChainService.h"
#include "store/records/Companions.h"
#include "store/records/PolishPlural.h"
#include "support/Await.h"
#include "support/Printers.h"
#include "support/RecordFactory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace welmora::store;
using welmora::test::recordOf;

namespace {

// The expected values below were computed once with Node.js (see
// docs/seal-format.md), not with this code.
const QString kProtocolId = QStringLiteral("7c1f3e2a-5b4d-4e8f-9a6b-1d2c3e4f5a6b");
const QString kClientId = QStringLiteral("9e8d7c6b-5a49-4382-a716-f5e4d3c2b1a0");
const QString kVehicleId = QStringLiteral("5d3e8f1a-2b4c-4d6e-8f0a-1b2c3d4e5f60");
const QString kAmendmentId = QStringLiteral("b2c4e6f8-1a3c-4e5f-9071-a2b3c4d5e6f7");
// SHA-256 of "zdjęcie przód" and "zdjęcie tył".
const QString kFrontPhotoHash =
    QStringLiteral("c91662258ee1e6a89daf946ffb57609de7826949e14ca8a5c188b4105f1951aa");
const QString kBackPhotoHash =
    QStringLiteral("bacedfcfabd6955ebb610b7aadce5f851af4a82d4ad9e1047b3cd74159c4b5e6");
// SHA-256 of "previous seal".
const QString kPrevHash =
    QStringLiteral("945001d29f2464d830b47d1240fd6236690b33e3f8fcdfea0b87da05b7d12ab8");
// The bytes themselves never appear in the payload. The signature and the logo contribute one
// digest line each, placed after the markers.
const QByteArray kSignaturePng = QByteArray::fromHex("89504e470d0a1a0a2d706f647069732d");
const QByteArray kLogo = QByteArrayLiteral("logo-bytes-v1");
// RFC 8032, section 7.1, test 1.
const QByteArray kRfcSeed =
    QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
// Base64 of the public key belonging to kRfcSeed. It is the last field of the node text, so the
// signature covers the key as well.
const QString kRfcPublicKey = QStringLiteral("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");

// One value per line, and every line ends in a newline, the last included. The protocol's damage
// notes are null and still take an empty line, so the lines after them keep their positions. The
// client is present by id alone, while the vehicle has both its id and its registration. The photo
// lines are ordered by hash: bace... comes before c916... although p1, the first photo, has the
// latter.
const QString kGoldenPayload = QString::fromUtf8(
    "7c1f3e2a-5b4d-4e8f-9a6b-1d2c3e4f5a6b\n"
    "WYD/2026/0001-5F3A09C2\n"
    "issue\n"
    "finalized\n"
    "2026-03-05T09:41:07.000Z\n"
    "48213\n"
    "3/4\n"
    "Trójkąt, gaśnica, apteczka\n"
    "\n"
    "9e8d7c6b-5a49-4382-a716-f5e4d3c2b1a0\n"
    "5d3e8f1a-2b4c-4d6e-8f0a-1b2c3d4e5f60\n"
    "WX 12345\n"
    "bacedfcfabd6955ebb610b7aadce5f851af4a82d4ad9e1047b3cd74159c4b5e6\n"
    "c91662258ee1e6a89daf946ffb57609de7826949e14ca8a5c188b4105f1951aa\n"
    "front|scratch|0.5000|0.0313\n"
    "left|dent|0.0313|0.7183\n"
    "top|chip|0.0001|1.0000\n"
    "cad4ef549f571e4a00f5166a68fb2d2354d738f2edc3bdcc18016685f11764ab\n"
    "75db1b791451743ece53a6f2595caadb42751c84ea9829e58b0550ea539f090a\n"
    "amendment\n"
    "b2c4e6f8-1a3c-4e5f-9071-a2b3c4d5e6f7\n"
    "2026-07-01T10:15:30.000Z\n"
    "Błędny przebieg\n"
    "Anna Nowak\n"
    "Przebieg 48 213 km zamiast 48 123 km.\n");
const QString kGoldenPayloadHash =
    QStringLiteral("eeec161a1988da5692b95b7832fa9de0ba5d3589c0ff4b52010c6eda8f650123");
// Fields joined by "|", with no newline at the end, unlike the payload. The two hashes in the
// middle are the previous seal's and then this payload's, which ties the seal both to its
// predecessor and to its content.
const QString kGoldenNodeText = QStringLiteral(
    "protocol-seal|v1|7c1f3e2a-5b4d-4e8f-9a6b-1d2c3e4f5a6b|1|amendment|"
    "945001d29f2464d830b47d1240fd6236690b33e3f8fcdfea0b87da05b7d12ab8|"
    "eeec161a1988da5692b95b7832fa9de0ba5d3589c0ff4b52010c6eda8f650123|"
    "2026-07-01T10:15:35.000Z|11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
// Ed25519 signatures are deterministic, so the same seed and the same text give these bytes on
// every run and a fixed string can be compared.
const QString kGoldenSignature = QStringLiteral(
    "29tu4Ap4b9kwlN+rqiL08568VguZjAUJ1kTZc3loropFIwQIOpw1u4j9qhJu1DuHOwvRJYGImhSk7uA58/dzDA==");

// Creation and update time of the protocol, client, vehicle, photos and markers. It shows up
// nowhere in the golden payload, whose first timestamp is the protocol's finalizedAt, 09:41:07.
const DateTime kCreated = DateTime::utcTime(2026, 3, 5, 8, 0, 0);

// The protocol, client, vehicle, photos, markers and amendment of the golden
// case, as records read back from rows.
struct GoldenCase {
    Client client = recordOf<Client>(
        ClientsCompanion::insert(kClientId, kCreated, kCreated, QStringLiteral("Jan Kowalski")));
    Vehicle vehicle = recordOf<Vehicle>(
        VehiclesCompanion::insert(kVehicleId, kCreated, kCreated, QStringLiteral("WX 12345")));
    // Fuel level and equipment notes carry surrounding white space that the golden text lacks, so
    // the payload code must trim them: " 3/4\n" becomes "3/4". The signature path does not reach
    // the payload either, since the signature's bytes are passed in separately.
    Protocol protocol = recordOf<Protocol>(
        ProtocolsCompanion()
            .setId(kProtocolId)
            .setCreatedAt(kCreated)
            .setUpdatedAt(kCreated)
            .setVehicleId(kVehicleId)
            .setClientId(kClientId)
            .setKind(ProtocolKind::issue)
            .setStatus(ProtocolStatus::finalized)
            .setDocumentNumber(QStringLiteral("WYD/2026/0001-5F3A09C2"))
            .setMileageKm(48213)
            .setFuelLevel(QStringLiteral(" 3/4\n"))
            // No-break space before, byte order mark after: both are trimmed.
            .setEquipmentNotes(QStringLiteral("\u00a0Trójkąt, gaśnica, apteczka\ufeff"))
            .setDamageNotes(std::nullopt)
            .setSignaturePngPath(QStringLiteral("/somewhere/podpis.png"))
            .setFinalizedAt(DateTime::utcTime(2026, 3, 5, 9, 41, 7)));
    // Given out of order; the payload sorts them.
    std::vector<Photo> photos{photo(u"p1", kFrontPhotoHash), photo(u"p2", kBackPhotoHash)};
    // The values exercise rounding as well as sorting: 0.03125 is an exact tie and becomes 0.0313,
    // while the double for 0.00015 lies just under its tie and becomes 0.0001. Notes are filled in
    // although the payload must leave them out.
    std::vector<DamageMarker> markers{
        marker(u"m3", DamageView::top, DamageKind::chip, 0.00015, 1.0, u"odprysk"),
        marker(u"m1", DamageView::front, DamageKind::scratch, 0.5, 0.03125, u"rysa"),
        marker(u"m2", DamageView::left, DamageKind::dent, 0.03125, 0.71828, u"wgniecenie"),
    };
    // Reason and author are padded to show that they are trimmed too. The creation time, 10:15:30,
    // goes into the payload; the seal's own time, five seconds later, goes into the node text.
    Amendment amendment = recordOf<Amendment>(AmendmentsCompanion::insert(
        kAmendmentId, DateTime::utcTime(2026, 7, 1, 10, 15, 30),
        DateTime::utcTime(2026, 7, 1, 10, 15, 30), kProtocolId,
        QStringLiteral("  Błędny przebieg\n"), QStringLiteral("Anna Nowak "),
        QStringLiteral("Przebieg 48 213 km zamiast 48 123 km.")));

    static Photo photo(QStringView id, const QString& hash)
    {
        return recordOf<Photo>(PhotosCompanion::insert(
            id.toString(), kCreated, kCreated, kProtocolId,
            QStringLiteral("/photos/") + id.toString() + QStringLiteral(".jpg"), hash, kCreated));
    }

    static DamageMarker marker(QStringView id, DamageView view, DamageKind kind, double x, double y,
                               QStringView note)
    {
        return recordOf<DamageMarker>(DamageMarkersCompanion::insert(id.toString(), kCreated,
                                                                     kCreated, kProtocolId, view,
                                                                     kind, x, y)
                                          .setNote(note.toString()));
    }

    // Photos and both marker lists are parameters so that a test can reorder or split them while
    // the remaining inputs stay fixed. The signature, logo and amendment are always included.
    QString payloadText(const std::vector<Photo>& ps, const std::vector<DamageMarker>& ms,
                        const std::vector<DamageMarker>& additional = {}) const
    {
        return protocolPayloadText(client, vehicle, protocol, ps, ms, kSignaturePng, kLogo,
                                   amendment, additional);
    }

    // Varies the markers alone. With g.markers it must give kGoldenPayloadHash.
    QString payloadHash(const std::vector<DamageMarker>& ms) const
    {
        return protocolPayloadHash(client, vehicle, protocol, photos, ms, kSignaturePng, kLogo,
                                   amendment);
    }
};

}  // namespace

TEST(SealFormat, GoldenPayloadNodeTextAndSignature)
{
    const GoldenCase g;
    EXPECT_EQ(g.payloadText(g.photos, g.markers), kGoldenPayload);
    const QString payloadHash = protocolPayloadHash(g.client, g.vehicle, g.protocol, g.photos,
                                                    g.markers, kSignaturePng, kLogo, g.amendment);
    EXPECT_EQ(payloadHash, kGoldenPayloadHash);

    // Uses the hash just computed, not the golden constant, so a wrong payload also makes the node
    // text and signature comparisons fail. Look at the first failure when reading the output.
    const QString nodeText =
        sealNodeText(kProtocolId, 1, SealKind::amendment, kPrevHash, payloadHash,
                     sealTimestampText(DateTime::utcTime(2026, 7, 1, 10, 15, 35)), kRfcPublicKey);
    EXPECT_EQ(nodeText, kGoldenNodeText);

    const Ed25519KeyPair keys = Ed25519KeyPair::fromSeed(kRfcSeed);
    // Stops the test here if the key is wrong, because the signature checks below would then say
    // nothing about the node text.
    ASSERT_EQ(keys.publicKeyBase64(), kRfcPublicKey);
    EXPECT_EQ(keys.signBase64(nodeText.toUtf8()), kGoldenSignature);
    // Checks the stored signature, not the one just produced, so verification is tested separately
    // from signing.
    EXPECT_TRUE(verifySignature(nodeText.toUtf8(), kGoldenSignature, kRfcPublicKey));
}

TEST(SealFormat, WithoutAmendmentOrFilesTheTextEndsWithTwoEmptyInputDigests)
{
    const GoldenCase g;
    const QString text =
        protocolPayloadText(g.client, g.vehicle, g.protocol, {}, {}, std::nullopt, std::nullopt);
    // SHA-256 of zero bytes.
    const QString emptyDigest =
        QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_TRUE(text.endsWith(QStringLiteral("WX 12345\n") + emptyDigest + QLatin1Char('\n') +
                              emptyDigest + QLatin1Char('\n')))
        << text.toStdString();
    // Twelve lines from the protocol id to the registration plus the two digests. With no photos,
    // markers or amendment, nothing is written in their place, not even an empty line.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 14);
    // Bytes given but empty hash the same as none.
    EXPECT_EQ(text, protocolPayloadText(g.client, g.vehicle, g.protocol, {}, {}, QByteArray(),
                                        QByteArray()));
}

TEST(SealFormat, PhotoAndMarkerOrderDoNotMatterButTheirContentDoes)
{
    const GoldenCase g;
    std::vector<Photo> photos = g.photos;
    std::vector<DamageMarker> markers = g.markers;
    std::reverse(photos.begin(), photos.end());
    // Turns top, front, left into front, left, top, a different input order from the one in the
    // golden test.
    std::rotate(markers.begin(), markers.begin() + 1, markers.end());
    EXPECT_EQ(g.payloadText(photos, markers), kGoldenPayload);

    // The issue's markers added to a return's own sort in with them.
    const std::vector<DamageMarker> own{g.markers[0]};
    const std::vector<DamageMarker> added{g.markers[1], g.markers[2]};
    EXPECT_EQ(g.payloadText(g.photos, own, added), kGoldenPayload);

    // Duplicated photo hashes are kept.
    photos.push_back(g.photos[0]);
    // If equal hashes were merged, the added copy would vanish and the text would equal the golden
    // one. The changed order of both lists cannot cause the difference, as shown above.
    EXPECT_NE(g.payloadText(photos, markers), kGoldenPayload);

    // Notes are not sealed; the fourth decimal of a coordinate is.
    std::vector<DamageMarker> renoted;
    std::vector<DamageMarker> moved;
    for (const DamageMarker& m : g.markers) {
        renoted.push_back(GoldenCase::marker(m.id(), m.view(), m.kind(), m.x(), m.y(), u"inna"));
    }
    moved = g.markers;
    // Element 1 is the front marker. Only x changes, from 0.5 to 0.5001, so its line reads 0.5001
    // where the golden one has 0.5000.
    moved[1] =
        GoldenCase::marker(u"m1", DamageView::front, DamageKind::scratch, 0.5001, 0.03125, u"rysa");
    EXPECT_EQ(g.payloadHash(renoted), kGoldenPayloadHash);
    EXPECT_NE(g.payloadHash(moved), kGoldenPayloadHash);
}

TEST(SealFormat, CoordinatesRoundToTheClosestFourDecimalValue)
{
    // The expected texts are what Node.js's Number.prototype.toFixed(4) gives
    // for the same doubles (it decides on the exact binary value, as we do).
    struct Case {
        double value;
        const char* text;
    };
    // A tie needs a double that is exactly halfway: 0.03125 is 1/32, and times 10000 that is
    // 312.5. Most decimal fractions have no exact double, so 0.00015 and 0.00025 fall on different
    // sides of their apparent ties. Multiplying by 10000 in floating point can round the product
    // and lose that side, so a simpler formula may pass the plain cases and fail these.
    const Case cases[] = {
        {0.03125, "0.0313"},  // an exact tie goes to the larger value
        {0.96875, "0.9688"},  // another exact tie
        {0.5, "0.5000"},         {1.0, "1.0000"},
        {0.0, "0.0000"},         {-0.0, "0.0000"},  // zero has no sign
        {-0.00001, "0.0000"},                       // nor has a value that rounds to it
        {-0.03125, "-0.0312"},                      // the larger of -0.0313 and -0.0312
        {0.00005, "0.0001"},                        // the double lies just above the tie
        {0.00015, "0.0001"},                        // the double lies just below the tie
        {0.00025, "0.0003"},     {0.0000499999, "0.0000"},
        {0.12345, "0.1235"},     {0.44445, "0.4445"},
        {0.71828, "0.7183"},     {0.99995, "1.0000"},      // carries into the whole part
        {0.999949999, "0.9999"}, {123.45675, "123.4567"},  // the double lies below the tie
        {2.5, "2.5000"},         {1e-300, "0.0000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatMarkerCoordinate(c.value), QLatin1String(c.text)) << c.value;
    }
    // Every four-decimal value from 0 to 1 reads back as itself.
    for (int k = 0; k <= 10000; ++k) {
        // Builds the text from integers, free of floating point: k = 37 gives "0.0037" and k =
        // 10000 gives "1.0000". The zero padding to four digits is essential for small k.
        const QString expected =
            QStringLiteral("%1.%2").arg(k / 10000).arg(k % 10000, 4, 10, QLatin1Char('0'));
        // Stops at the first mismatch instead of reporting up to 10001 of them.
        ASSERT_EQ(formatMarkerCoordinate(k / 10000.0), expected) << k;
    }
}

TEST(SealFormat, TimestampTextIsUtcWithMilliseconds)
{
    // Rows read back hold local date-times; the text is always UTC.
    EXPECT_EQ(sealTimestampText(DateTime::utcTime(2026, 6, 30, 22, 30, 5, 42).toLocal()),
              QStringLiteral("2026-06-30T22:30:05.042Z"));
    // Microseconds are cut, not rounded.
    EXPECT_EQ(sealTimestampText(DateTime::utcTime(2026, 3, 5, 9, 41, 7).addMicros(999)),
              QStringLiteral("2026-03-05T09:41:07.000Z"));
}

TEST(SealFormat, CountedWordFollowsPolishPlurals)
{
    struct Case {
        qint64 n;
        const char* word;
    };
    // The singular goes with exactly 1, so 21 and 101 take the third form. Numbers ending in 2 to
    // 4 take the second form unless they end in 12 to 14: 22 and 1002 do, 12 and 112 do not.
    const Case cases[] = {
        {0, "wpisów"},  {1, "wpis"},     {2, "wpisy"},    {3, "wpisy"},
        {4, "wpisy"},   {5, "wpisów"},   {11, "wpisów"},  {12, "wpisów"},
        {13, "wpisów"}, {14, "wpisów"},  {21, "wpisów"},  {22, "wpisy"},
        {24, "wpisy"},  {101, "wpisów"}, {112, "wpisów"}, {1002, "wpisy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(polishPlural(c.n, QStringLiteral("wpis"), QStringLiteral("wpisy"),
                               QStringLiteral("wpisów")),
                  QString::fromUtf8(c.word))
            << c.n;
    }
}

// A seal covers the files as they are: a file that is gone, a stored path
// that leads nowhere and no stored path at all each count as empty content,
// and the photos keep the order of their paths.
TEST(SealFormat, StoredFilesAreDigestedAsTheyAreNowAndMissingOnesAsEmpty)
{
    const welmora::test::TempDataDir dir;
    const auto write = [&dir](const QString& relative, const QByteArray& bytes) {
        const QString path = dir.filePath(relative);
        // Opening a file for writing creates the file but not its parent directories.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // ASSERT_TRUE cannot be used here, because it returns without a value and this lambda
        // returns the path. The file is closed when the lambda ends, so its bytes are on disk
        // before digesting starts.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const QString front = write(QStringLiteral("photos/p1/front.jpg"), "zdjęcie przód");
    const QString back = write(QStringLiteral("photos/p1/back.jpg"), "zdjęcie tył");
    const QString logo = write(QStringLiteral("branding/logo.png"), kLogo);
    const QString gone = dir.filePath(QStringLiteral("photos/p1/gone.jpg"));

    // The two paths without usable content sit between the real ones, so dropping them or sorting
    // the results would shift the list and fail the check. /etc/passwd lies outside the data
    // directory and must yield the empty digest even where that file exists.
    const FileDigests digests = welmora::test::await(
        digestStoredFiles(dir.dataDir(), {back, gone, QStringLiteral("/etc/passwd"), front},
                          std::nullopt, logo, false));
    EXPECT_EQ(digests.photos,
              (QStringList{kBackPhotoHash, emptyDigest(), emptyDigest(), kFrontPhotoHash}));
    EXPECT_EQ(digests.signature, emptyDigest());
    EXPECT_EQ(digests.logo, sha256Hex(kLogo));
    EXPECT_TRUE(digests.earlierLogos.isEmpty());
    // Ties emptyDigest() to the known SHA-256 of no bytes; the comparisons above would also pass
    // if the helper and the digesting code shared a wrong value.
    EXPECT_EQ(emptyDigest(),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}
