/*
 * Checks the sync wire format at byte level: how JSON, UTC times, manifests, plans, item results
 * and item metadata are written, and which inputs the readers and the validator refuse. Most
 * refusal tests are tables of cases run through outcomeOf, which turns a call into one text, so a
 * row can expect success, a format error or an exact rejection message. Item metadata travels as
 * base64url JSON beside the payload bytes, and meta builds such texts by hand, so tests can feed
 * parseSyncItem shapes the writer would not produce. Expected messages are compared in Polish as
 * written, so rewording one in the sync code means changing it here too.
 */
#include "support/Printers.h"
#include "sync/core/SyncErrors.h"
#include "sync/core/SyncMessages.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

using namespace welmora::sync;
using welmora::store::DateTime;

namespace {

// Encodes JSON text the way parseSyncItem expects it. The base64url alphabet is plain ASCII, so
// going through Latin-1 loses nothing, even when the input bytes are not valid UTF-8.
QString meta(const QByteArray& json)
{
    return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding));
}

// The message of the SyncRejection, "format" for SyncFormatError, or "read".
template <class F>
QString outcomeOf(F&& f)
{
    // Only the two sync exceptions become outcomes. Anything else thrown by f leaves this function
    // and fails the running test, so an unexpected error type cannot pass for a refusal.
    try {
        f();
    } catch (const SyncRejection& e) {
        return e.message();
    } catch (const SyncFormatError&) {
        return QStringLiteral("format");
    }
    return QStringLiteral("read");
}

// The keys are deliberately out of alphabetical order, so a writer that sorted them would fail.
// Whole-valued reals keep their point (1.0 gives 1.0, while the integer 1 gives 1), which keeps
// the two kinds apart in the bytes.
TEST(JsonWriter, KeepsKeyOrderAndWritesRealsWithAPoint)
{
    const JsonValue value = JsonValue::Object{
        {"z", 1},
        {"a", 1.0},
        {"m", 0.0},
        {"q", 0.25},
        {"n", nullptr},
        {"t", true},
        {"list", JsonValue::Array{JsonValue("x"), JsonValue(qint64(-3))}},
        {"o", JsonValue::Object{}},
    };
    EXPECT_EQ(
        writeJson(value),
        QByteArray(R"({"z":1,"a":1.0,"m":0.0,"q":0.25,"n":null,"t":true,"list":["x",-3],"o":{}})"));
}

TEST(JsonWriter, EscapesTextsAsJsonRequiresAndReadsBack)
{
    // The space after \x01 ends the hex escape; a hex digit placed there would be absorbed into
    // it. The text mixes characters JSON must escape with Polish letters, a symbol and an emoji,
    // which are expected to go out as raw UTF-8.
    const QString text = QString::fromUtf8("a\"b\\c\n\t\x01 zażółć — ☃ 😀");
    const QByteArray json = writeJson(JsonValue::Object{{"k", text}});
    EXPECT_EQ(json,
              QString::fromUtf8("{\"k\":\"a\\\"b\\\\c\\n\\t\\u0001 zażółć — ☃ 😀\"}").toUtf8());
    // Reading the text back shows that the escapes undo exactly, which the byte comparison alone
    // does not.
    const JsonValue::Object back = wire::parseObject(json);
    EXPECT_EQ(wire::requiredText(back, u"k"), text);
}

TEST(IsoTime, WritesUtcWithMillisecondsAndMicrosecondsOnlyWhenSet)
{
    EXPECT_EQ(toIsoUtc(DateTime::utcTime(2026, 3, 5, 9, 41, 7)), "2026-03-05T09:41:07.000Z");
    // 123456 microseconds are 123 ms and 456 µs, so the fraction grows to six digits. With no
    // microseconds left over it stays at three, even when it is zero.
    EXPECT_EQ(toIsoUtc(DateTime::utcTime(2026, 3, 5, 9, 41, 7).addMicros(123456)),
              "2026-03-05T09:41:07.123456Z");
    // Local times are converted (the tests run in Europe/Warsaw, UTC+1 in March).
    EXPECT_EQ(toIsoUtc(DateTime::local(2026, 3, 5, 10, 41, 7)), "2026-03-05T09:41:07.000Z");
    // An absent time stays absent instead of turning into some default date.
    EXPECT_EQ(toIsoUtc(std::optional<DateTime>()), std::nullopt);
}

TEST(IsoTime, ReadsFractionsOffsetsAndLocalTexts)
{
    const DateTime base = DateTime::utcTime(2026, 3, 5, 9, 41, 7);
    struct Case {
        const char* text;
        DateTime expected;
    };
    // Offsets are subtracted to reach UTC: 10:41:07+01:00 is 09:41:07, and 07:41:07.250-02:00 is
    // 09:41:07.250. A seventh fraction digit is cut, not rounded: .1234567 gives 123456 µs, where
    // rounding would give 123457.
    const Case cases[] = {
        {"2026-03-05T09:41:07.000Z", base},
        {"2026-03-05T09:41:07Z", base},
        {"2026-03-05T09:41:07.5Z", base.addMicros(500000)},
        {"2026-03-05T09:41:07.123456Z", base.addMicros(123456)},
        {"2026-03-05T09:41:07.1234567Z", base.addMicros(123456)},
        {"2026-03-05T10:41:07+01:00", base},
        {"2026-03-05T07:41:07.250-02:00", base.addMicros(250000)},
        {"2026-03-05T10:41:07", base},  // no zone: local time (UTC+1)
    };
    for (const Case& c : cases) {
        const DateTime parsed = parseIsoUtc(QString::fromLatin1(c.text));
        // Checked apart from the moment, because a local time can denote the same moment and still
        // not be marked as UTC. The row without a zone must come out as UTC too.
        EXPECT_TRUE(parsed.isUtc()) << c.text;
        EXPECT_TRUE(parsed.isAtSameMomentAs(c.expected))
            << c.text << " -> " << parsed.toIsoString().toStdString();
    }
    // An empty text, a word, month 13 and a date followed by prose are all format errors, so none
    // of them silently yields a time.
    for (const char* bad : {"", "wczoraj", "2026-13-05T09:41:07Z", "2026-03-05 po południu"}) {
        EXPECT_EQ(outcomeOf([&] { parseIsoUtc(QString::fromLatin1(bad)); }), "format") << bad;
    }
}

TEST(Manifest, RoundTripsAndWritesKeysInOrder)
{
    SyncManifest manifest;
    manifest.deviceId = QStringLiteral("desk");
    // This entry has neither hash nor size, and the expected JSON leaves both keys out instead of
    // writing null. The second entry sets both, so the two forms are covered together.
    manifest.entries.push_back({"c1", SyncEntityType::client, 3,
                                DateTime::utcTime(2026, 1, 2, 3, 4, 5), std::nullopt,
                                std::nullopt});
    manifest.entries.push_back({"p1#podpis", SyncEntityType::signature, 2,
                                DateTime::utcTime(2026, 1, 2, 3, 4, 6), QStringLiteral("ab"), 77});
    const QByteArray json = writeJson(manifest.toJson());
    EXPECT_EQ(
        json,
        QByteArray(
            R"({"protocolVersion":1,"deviceId":"desk","entries":[)"
            R"({"id":"c1","type":"client","version":3,"updatedAt":"2026-01-02T03:04:05.000Z"},)"
            R"({"id":"p1#podpis","type":"signature","version":2,"updatedAt":"2026-01-02T03:04:06.000Z","contentHash":"ab","byteSize":77}]})"));
    const SyncManifest back = SyncManifest::fromBytes(json);
    EXPECT_EQ(back.protocolVersion, 1);
    EXPECT_EQ(back.deviceId, "desk");
    // Compares whole entries, so the absent hash and size of the first one must come back as
    // absent too.
    EXPECT_EQ(back.entries, manifest.entries);
}

TEST(Manifest, ReadingRefusesWhatIsNotAManifest)
{
    struct Case {
        QByteArray json;
        QString outcome;
    };
    const QString outOfRange =
        QStringLiteral("Wartość pola version jest poza dopuszczalnym zakresem.");
    // Row 0 is read again after the loop, so it must stay first. Fractional versions are accepted
    // and null counts as absent for the optional keys, but a number sent as text is a format
    // error. Both 1e300 and 99999999999999999999 exceed a 64-bit integer (about 9.2e18) and are
    // rejected with a message naming the field, not as a format error. The \xff row uses an
    // ordinary literal because a raw string would not turn the escape into a byte.
    const Case cases[] = {
        {R"({"protocolVersion":1.9,"deviceId":"d","entries":[{"id":"a","type":"photo","version":2.7,"updatedAt":"2026-01-01T00:00:00Z","contentHash":null,"byteSize":null}]})",
         "read"},
        {R"({"protocolVersion":"1","deviceId":"d","entries":[]})", "format"},
        {R"({"protocolVersion":1,"entries":[]})", "format"},
        {R"({"protocolVersion":1,"deviceId":"d","entries":{}})", "format"},
        {R"({"protocolVersion":1,"deviceId":"d","entries":[{"id":"a","type":"reservation","version":1,"updatedAt":"2026-01-01T00:00:00Z"}]})",
         "format"},
        {R"({"protocolVersion":1,"deviceId":"d","entries":[{"id":"a","type":"client","version":1,"updatedAt":"jutro"}]})",
         "format"},
        {R"({"protocolVersion":1,"deviceId":"d","entries":[{"id":"a","type":"client","version":1e300,"updatedAt":"2026-01-01T00:00:00Z"}]})",
         outOfRange},
        {R"({"protocolVersion":1,"deviceId":"d","entries":[{"id":"a","type":"client","version":99999999999999999999,"updatedAt":"2026-01-01T00:00:00Z"}]})",
         outOfRange},
        {R"([1,2])", "format"},
        {"{\"protocolVersion\":1,\"deviceId\":\"\xff\",\"entries\":[]}", "format"},
        {"not json", "format"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcomeOf([&] { SyncManifest::fromBytes(c.json); }), c.outcome)
            << c.json.constData();
    }
    // Fractions are cut toward zero: 1.9 reads as 1 and 2.7 as 2, where rounding would give 2 and
    // 3.
    const SyncManifest cut = SyncManifest::fromBytes(cases[0].json);
    EXPECT_EQ(cut.protocolVersion, 1);
    EXPECT_EQ(cut.entries.at(0).version, 2);
}

TEST(PlanAndResult, WriteTheirKeysInOrder)
{
    // An unset rejection reason drops its key, whereas the lists are written even when empty, as
    // the next plan shows.
    SyncPlan plan{{"a", "b"}, {"c"}, std::nullopt};
    EXPECT_EQ(writeJson(plan.toJson()),
              QByteArray(R"({"requestedIds":["a","b"],"skippedIds":["c"]})"));
    plan = SyncPlan{{}, {}, QStringLiteral("za stara")};
    EXPECT_EQ(
        writeJson(plan.toJson()),
        QString(R"({"requestedIds":[],"skippedIds":[],"rejectionReason":"za stara"})").toUtf8());
    EXPECT_EQ(writeJson(SyncItemResult{"x", true, std::nullopt}.toJson()),
              QByteArray(R"({"id":"x","accepted":true})"));
    EXPECT_EQ(writeJson(SyncItemResult{"x", false, QStringLiteral("nie")}.toJson()),
              QByteArray(R"({"id":"x","accepted":false,"failureReason":"nie"})"));
}

TEST(ItemMeta, IsPaddedBase64UrlOfTheOrderedJson)
{
    // The payload starts empty, so the metadata must carry byteSize 0 and no contentHash. The same
    // item is given a payload further down.
    SyncItem item{"m1",
                  SyncEntityType::damageMarker,
                  4,
                  DateTime::utcTime(2026, 2, 1, 8, 0, 0),
                  JsonValue::Object{{"x", 1.0}, {"y", 0.5}},
                  {}};
    EXPECT_EQ(
        writeJson(item.metaJson()),
        QByteArray(
            R"({"id":"m1","type":"damageMarker","version":4,"updatedAt":"2026-02-01T08:00:00.000Z","fields":{"x":1.0,"y":0.5},"byteSize":0})"));
    item.payload = "JPEG";
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash("JPEG", QCryptographicHash::Sha256).toHex());
    // The hash is the lowercase hex SHA-256 of the payload as it is now, so it follows the
    // assignment above.
    EXPECT_EQ(item.contentHash(), hash);
    const QString encoded = item.encodedMeta();
    const QByteArray decoded =
        QByteArray::fromBase64(encoded.toLatin1(), QByteArray::Base64UrlEncoding);
    // The closing brace in the searched text pins contentHash and byteSize as the last two keys,
    // in that order. The size is 4 for the four bytes of JPEG.
    EXPECT_TRUE(decoded.contains(("\"contentHash\":\"" + hash + "\",\"byteSize\":4}").toLatin1()));
    // These two characters belong to standard base64; the URL alphabet uses - and _ in their
    // place.
    EXPECT_FALSE(encoded.contains(QLatin1Char('+')) || encoded.contains(QLatin1Char('/')));
    // The desktop's own meta reads back as the same item.
    const SyncItem back = parseSyncItem(item.payload, encoded);
    EXPECT_EQ(back.id, item.id);
    EXPECT_EQ(back.type, item.type);
    EXPECT_EQ(back.version, item.version);
    EXPECT_TRUE(back.updatedAt.isAtSameMomentAs(item.updatedAt));
    // Qt reads 1.0 as the whole number 1; the value is the same.
    EXPECT_EQ(wire::requiredReal(back.fields, u"x"), 1.0);
    EXPECT_EQ(wire::requiredReal(back.fields, u"y"), 0.5);
}

// An empty payload needs no checksum, but if one is announced it must still match. A non-empty
// payload must come with one. The comparison is case-sensitive: the right digest in uppercase is
// refused as a mismatch.
TEST(ParseSyncItem, ChecksTheAnnouncedChecksum)
{
    const QString hashOfA =
        QString::fromLatin1(QCryptographicHash::hash("A", QCryptographicHash::Sha256).toHex());
    // Left without its closing brace on purpose: each row's tail adds the optional contentHash and
    // then closes the object.
    const QByteArray head =
        R"({"id":"i","type":"photo","version":1,"updatedAt":"2026-01-01T00:00:00Z")";
    const QString badChecksum =
        QStringLiteral("Plik uszkodzony w transferze — niezgodna suma kontrolna.");
    const QString noChecksum =
        QStringLiteral("Pozycja ma zawartość, ale nie zapowiedziała sumy kontrolnej.");
    struct Case {
        QByteArray payload;
        QByteArray tail;
        QString outcome;
    };
    const Case cases[] = {
        {"", "}", "read"},
        {"", R"(,"contentHash":null})", "read"},
        {"", R"(,"contentHash":")" + hashOfA.toLatin1() + "\"}", badChecksum},
        {"A", "}", noChecksum},
        {"A", R"(,"contentHash":")" + hashOfA.toLatin1() + "\"}", "read"},
        {"A", R"(,"contentHash":")" + hashOfA.toUpper().toLatin1() + "\"}", badChecksum},
        {"B", R"(,"contentHash":")" + hashOfA.toLatin1() + "\"}", badChecksum},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcomeOf([&] { parseSyncItem(c.payload, meta(head + c.tail)); }), c.outcome)
            << c.tail.constData();
    }
}

// Separates two kinds of failure. Text that cannot be decoded or parsed as JSON gives a rejection
// with a message, while valid JSON of the wrong shape, such as an array or a missing id, gives a
// format error.
TEST(ParseSyncItem, UnreadableOrMisshapenMeta)
{
    const QString unreadable = QStringLiteral("Nieczytelne metadane pozycji: ");
    struct Case {
        QString metaText;
        QString outcomePrefix;
    };
    // The last row is read again by index after the loop, so a row inserted before it must move
    // that index as well.
    const Case cases[] = {
        {QStringLiteral("***"), unreadable},
        {QStringLiteral("ąę"), unreadable},
        {meta("\xff\xfe{}"), unreadable},
        {meta("{\"id\":"), unreadable},
        {meta("[1]"), "format"},
        {meta(R"({"type":"client","version":1,"updatedAt":"2026-01-01T00:00:00Z"})"), "format"},
        {meta(R"({"id":"a","type":"nothing","version":1,"updatedAt":"2026-01-01T00:00:00Z"})"),
         "format"},
        {meta(R"({"id":"a","type":"client","version":"1","updatedAt":"2026-01-01T00:00:00Z"})"),
         "format"},
        {meta(
             R"({"id":"a","type":"client","version":1,"updatedAt":"2026-01-01T00:00:00Z","fields":[]})"),
         "format"},
        {meta(R"({"id":"a","type":"client","version":1e30,"updatedAt":"2026-01-01T00:00:00Z"})"),
         QStringLiteral("Wartość pola version jest poza dopuszczalnym zakresem.")},
        {meta(
             R"({"id":"a","type":"client","version":2.9,"updatedAt":"2026-01-01T00:00:00Z","fields":null})"),
         "read"},
    };
    for (const Case& c : cases) {
        const QString outcome = outcomeOf([&] { parseSyncItem({}, c.metaText); });
        // Only the start is compared, since the unreadable-metadata message ends in a detail that
        // is not fixed here.
        EXPECT_TRUE(outcome.startsWith(c.outcomePrefix))
            << c.metaText.toStdString() << " -> " << outcome.toStdString();
    }
    // Row 10 has version 2.9, which is cut to 2, and null fields, which read as an empty object;
    // fields given as an array are refused in row 8.
    const SyncItem cut = parseSyncItem({}, cases[10].metaText);
    EXPECT_EQ(cut.version, 2);
    EXPECT_TRUE(cut.fields.empty());
}

TEST(ValidateSyncItem, RangesOfVersionsCoordinatesAndSequences)
{
    // All items share the id "it", because the rejection messages quote it.
    const auto item = [](SyncEntityType type, qint64 version, JsonValue::Object fields) {
        return SyncItem{"it", type, version, DateTime::utcTime(2026, 1, 1), std::move(fields), {}};
    };
    // Takes JsonValue instead of double so that rows can pass integers, texts and null as
    // coordinates.
    const auto marker = [&](JsonValue x, JsonValue y) {
        return item(SyncEntityType::damageMarker, 1, {{"x", std::move(x)}, {"y", std::move(y)}});
    };
    const auto seal = [&](JsonValue sequence) {
        return item(SyncEntityType::protocolSeal, 1, {{"sequence", std::move(sequence)}});
    };
    const QString version = "Odrzucono pozycję it: numer wersji poza dopuszczalnym zakresem.";
    const QString onX = "Odrzucono pozycję it: współrzędna x znacznika leży poza rysunkiem.";
    const QString onY = "Odrzucono pozycję it: współrzędna y znacznika leży poza rysunkiem.";
    const QString place =
        "Odrzucono pozycję it: pozycja węzła integralności w łańcuchu jest nieprawidłowa.";
    struct Case {
        SyncItem item;
        QString outcome;
    };
    // Versions run from 1 to 1,000,000, both ends included. The checks have an order that decides
    // which message appears: version before coordinates (version 0 with x 5.0 reports the
    // version), and x before y (2.0 and -0.1 report x). Integers pass as coordinates, while texts,
    // null, infinity and a missing key do not. A sequence may be a real if it is whole, so 3.0
    // passes and 3.5 fails.
    const Case cases[] = {
        {item(SyncEntityType::client, 1, {}), "read"},
        {item(SyncEntityType::client, 1'000'000, {}), "read"},
        {item(SyncEntityType::client, 0, {}), version},
        {item(SyncEntityType::client, 1'000'001, {}), version},
        {item(SyncEntityType::damageMarker, 0, {{"x", 5.0}}), version},
        {marker(1.0, 0.0), "read"},
        {marker(qint64(1), qint64(0)), "read"},
        {marker(1.01, 0.5), onX},
        {marker("0.5", 0.5), onX},
        {marker(nullptr, 0.5), onX},
        {marker(0.5, -0.1), onY},
        {marker(2.0, -0.1), onX},
        {marker(0.5, std::numeric_limits<double>::infinity()), onY},
        {item(SyncEntityType::damageMarker, 1, {{"x", 0.5}}), onY},
        {seal(3.0), "read"},
        {seal(qint64(0)), "read"},
        {seal(3.5), place},
        {seal(qint64(-1)), place},
        {seal("3"), place},
        {item(SyncEntityType::protocolSeal, 1, {}), place},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcomeOf([&] { validateSyncItem(c.item); }), c.outcome)
            << writeJson(c.item.fields).constData() << " v" << c.item.version;
    }
}

TEST(EntityTypes, NounsAndNames)
{
    EXPECT_EQ(entityNoun(SyncEntityType::client), "dane klienta");
    EXPECT_EQ(entityNoun(SyncEntityType::protocolSeal), "węzeł integralności");
    EXPECT_EQ(entityTypeFromName("damageMarker"), SyncEntityType::damageMarker);
    // Type names match by exact case, so a capital letter is enough to make one unknown.
    EXPECT_EQ(outcomeOf([] { entityTypeFromName("Client"); }), "format");
    // A signature shares its protocol's id and is told apart by this suffix, the same form the
    // manifest test uses.
    EXPECT_EQ(signatureItemId("p1"), "p1#podpis");
}

}  // namespace
