/*
 * Plays a phone against a running server: PhoneClient seals and sends requests, opens the replies,
 * and the tests compare statuses, messages, events and stored state. The first test walks the
 * normal path of pairing, fetching, planning and uploading; the others cover refusals, time and
 * size limits, and stopping. Tests of requests that must leave nothing behind take writtenState()
 * beforehand and compare it afterwards. The counter has to rise from one accepted request to the
 * next, so tests that build a request by hand advance it themselves and use the same value in the
 * header and in the seal.
 */
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/CipherRefusals.h"
#include "support/Printers.h"
#include "support/SyncFixture.h"

#include <gtest/gtest.h>

#include <functional>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace welmora::sync;
using namespace welmora::store;
using welmora::test::await;
using welmora::test::itemMeta;
using welmora::test::kNotAuthentic;
using welmora::test::merged;
using welmora::test::PhoneClient;
using welmora::test::phoneCommonFields;
using welmora::test::PhoneReply;
using welmora::test::SyncServerFixture;

namespace {

// The same text arrives in two ways: as a plain 400 error for a plan, and as the failureReason
// inside a sealed reply for an item.
const QString kTooLarge = QStringLiteral("Treść żądania przekracza dopuszczalny rozmiar (64 MB).");

QJsonObject phoneManifest(const QJsonArray& entries, int version = 1)
{
    return QJsonObject{{"protocolVersion", version}, {"deviceId", "phone-1"}, {"entries", entries}};
}

// Without a hash the key is left out altogether rather than sent as null, and the plan then goes
// by version.
QJsonObject entry(const QString& id, const QString& type, int version,
                  const std::optional<QString>& hash = std::nullopt)
{
    QJsonObject e{{"id", id},
                  {"type", type},
                  {"version", version},
                  {"updatedAt", "2026-03-14T10:00:00.000Z"}};
    if (hash) {
        e.insert("contentHash", *hash);
    }
    return e;
}

// Gives lower-case hex, the form in which the rows and the metadata carry their checksums.
QString sha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace

// The steps build on one another: the plan names the ids to upload, c5 goes in before p1, which
// then refers to it, and the photo f9 comes last because it belongs to p1.
TEST(SyncServer, AWholeExchangeWithTheStandInPhone)
{
    SyncServerFixture f;
    f.addDraft("p1");
    const auto t = f.clock.now();
    const QString photoPath = f.dir.filePath("photos/2026/p1/f1.jpg");
    QDir().mkpath(QFileInfo(photoPath).path());
    {
        // The inner braces close the file, and so flush it, before the server is asked for its
        // content.
        QFile file(photoPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("desktop-photo");
    }
    await(insertRow(f.db,
                    PhotosCompanion::insert("f1", t, t, "p1", photoPath, sha("desktop-photo"), t)));
    PhoneClient phone = f.phone();

    // Pairing.
    const PhoneReply hello = await(phone.hello());
    ASSERT_EQ(hello.status, 200);
    ASSERT_TRUE(hello.opened);
    // Compared as raw text, so the order of the keys is fixed too.
    EXPECT_EQ(
        hello.plaintext,
        QByteArray(
            R"({"protocolVersion":1,"minSupportedVersion":1,"deviceId":"desk-id","deviceName":"WARSZTAT"})"));
    EXPECT_EQ(hello.headers.value("content-type"), "application/octet-stream");
    ASSERT_FALSE(f.events.empty());
    // There is no separate pairing call; the first request that passes authentication binds the
    // phone and raises this event.
    EXPECT_EQ(f.events[0].kind, SyncServerEventKind::paired);
    EXPECT_EQ(f.events[0].text, "Połączono z urządzeniem phone-1.");

    // The desktop's manifest and every item of it.
    const PhoneReply manifest = await(phone.manifest());
    ASSERT_TRUE(manifest.opened);
    const QJsonArray entries = manifest.json().value("entries").toArray();
    // The four are p1 and f1 from above plus the fixture's client and vehicle.
    ASSERT_EQ(entries.size(), 4);
    for (const QJsonValue& e : entries) {
        const QString id = e.toObject().value("id").toString();
        const PhoneReply item = await(phone.getItem(id));
        ASSERT_EQ(item.status, 200) << id.toStdString();
        ASSERT_TRUE(item.opened) << id.toStdString();
        // The metadata travels in a header and the body holds nothing but the payload, so byteSize
        // must match the length of the opened body, which is zero for items without a file.
        const QJsonObject m = PhoneClient::decodeMeta(item.headers.value("x-sync-meta"));
        EXPECT_EQ(m.value("id").toString(), id);
        EXPECT_EQ(m.value("byteSize").toInt(), item.plaintext.size());
        if (id == "f1") {
            EXPECT_EQ(item.plaintext, QByteArray("desktop-photo"));
            EXPECT_EQ(m.value("contentHash").toString(), sha("desktop-photo"));
        }
    }

    // The plan and the uploads.
    const QByteArray photoBytes(300000, 'P');
    // Against the desktop's state, c5 and f9 are unknown and p1 is newer at version 9, so these
    // three are requested. c1 has no higher version and f1 has the same hash, so both are skipped.
    const QJsonArray mine{entry("c1", "client", 1), entry("c5", "client", 1),
                          entry("p1", "protocol", 9), entry("f9", "photo", 1, sha(photoBytes)),
                          entry("f1", "photo", 1, sha("desktop-photo"))};
    const PhoneReply plan = await(phone.plan(phoneManifest(mine)));
    ASSERT_TRUE(plan.opened);
    EXPECT_EQ(plan.plaintext,
              QByteArray(R"({"requestedIds":["c5","p1","f9"],"skippedIds":["c1","f1"]})"));

    const PhoneReply client = await(phone.putItem(
        "c5",
        itemMeta("c5", "client", 1, merged(phoneCommonFields(), {{"fullName", "Nowy Klient"}})),
        {}));
    ASSERT_TRUE(client.opened);
    EXPECT_EQ(client.plaintext, QByteArray(R"({"id":"c5","accepted":true})"));
    // p1 already exists on the desktop, so this upload has to change a row rather than add one;
    // the checks on clientId and mileageKm below confirm it.
    const PhoneReply protocol = await(
        phone.putItem("p1",
                      itemMeta("p1", "protocol", 9,
                               merged(phoneCommonFields(), {{"vehicleId", "v1"},
                                                            {"clientId", "c5"},
                                                            {"kind", "issue"},
                                                            {"status", "draft"},
                                                            {"documentNumber", "WYD/2026/0001-X"},
                                                            {"mileageKm", 5000}})),
                      {}));
    EXPECT_EQ(protocol.plaintext, QByteArray(R"({"id":"p1","accepted":true})"));
    const PhoneReply photo = await(phone.putItem(
        "f9",
        itemMeta("f9", "photo", 1,
                 merged(phoneCommonFields(), {{"protocolId", "p1"},
                                              {"appTimestamp", "2026-03-14T10:00:00Z"},
                                              {"extension", ".png"}})),
        photoBytes));
    EXPECT_EQ(photo.plaintext, QByteArray(R"({"id":"f9","accepted":true})"));

    const std::optional<Photo> stored = await(f.repo.findById<Photo>("f9"));
    ASSERT_TRUE(stored);
    // The phone sends no path, just an extension. The file is therefore read back through the path
    // that the desktop stored in the new row.
    EXPECT_EQ(welmora::test::SyncFixture::readFile(stored->filePath()), photoBytes);
    EXPECT_EQ(await(f.repo.findById<Protocol>("p1"))->clientId(), "c5");
    EXPECT_EQ(await(f.repo.findById<Protocol>("p1"))->mileageKm(), 5000);

    const std::vector<QString> texts = f.eventTexts();
    // The loop above fetched one photo and one client, so each of these events must appear once,
    // not once per piece of a transfer.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Wysłano: zdjęcie"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Wysłano: dane klienta"), 1);
    EXPECT_EQ(texts.back(), "Odebrano: zdjęcie");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Odebrano: protokół"), 1);
}

// Each case spoils one header and keeps the other two valid, so the reason returned belongs to
// that header alone.
TEST(SyncServer, AuthenticationFailuresGetTheirReasonsAndWriteNothing)
{
    SyncServerFixture f;
    PhoneClient phone = f.phone();
    const QString before = f.writtenState();
    struct Case {
        const char* name;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        QString reason;
    };
    // A null array leaves its header out, while an empty one, such as "", still sends the header
    // with no value. That is what separates "no device" from "empty device".
    auto headers = [&](QByteArray token, QByteArray device, QByteArray counter) {
        std::vector<std::pair<QByteArray, QByteArray>> h;
        if (!token.isNull()) {
            h.emplace_back("x-sync-token", token);
        }
        if (!device.isNull()) {
            h.emplace_back("x-sync-device", device);
        }
        if (!counter.isNull()) {
            h.emplace_back("x-sync-counter", counter);
        }
        return h;
    };
    const QByteArray token = phone.token.toUtf8();
    // A random token may itself start with the letter put in its place.
    const QByteArray otherToken = (token.startsWith('x') ? "y" : "x") + token.mid(1);
    // The prefix case guards against comparing just the part that was sent; it is a real prefix
    // only while the token is longer than 31 bytes. Counter 0 is refused because counting starts
    // at 1.
    const Case cases[] = {
        {"no token", headers({}, "phone-1", "1"), "Nieprawidłowy kod parowania."},
        {"wrong token", headers(otherToken, "phone-1", "1"), "Nieprawidłowy kod parowania."},
        {"token prefix", headers(token.left(31), "phone-1", "1"), "Nieprawidłowy kod parowania."},
        {"no device", headers(token, {}, "1"), "Żądanie bez identyfikatora urządzenia."},
        {"empty device", headers(token, "", "1"), "Żądanie bez identyfikatora urządzenia."},
        {"no counter", headers(token, "phone-1", {}),
         "Żądanie bez poprawnego licznika ochrony przed powtórzeniem."},
        {"counter 0", headers(token, "phone-1", "0"),
         "Żądanie bez poprawnego licznika ochrony przed powtórzeniem."},
        {"counter text", headers(token, "phone-1", "abc"),
         "Żądanie bez poprawnego licznika ochrony przed powtórzeniem."},
    };
    for (const Case& c : cases) {
        // The second path does not exist, yet it gets the same 401: authentication is decided
        // before the path is looked up, so a stranger cannot learn which paths there are.
        for (const QByteArray& path : {QByteArray("/sync/manifest"), QByteArray("/nie/ma")}) {
            const PhoneReply reply =
                await(phone.raw(phone.build("GET", path, std::nullopt, c.headers)));
            EXPECT_EQ(reply.status, 401) << c.name;
            EXPECT_EQ(reply.error(), c.reason) << c.name;
            // These refusals are plain JSON, since there is no session yet to seal them for.
            EXPECT_EQ(reply.headers.value("content-type"), "application/json; charset=utf-8");
        }
    }
    EXPECT_TRUE(f.events.empty());  // nothing bound a phone
    EXPECT_EQ(f.writtenState(), before);
}

TEST(SyncServer, CountersMustGrowAndASecondPhoneIsTurnedAway)
{
    SyncServerFixture f;
    PhoneClient phone = f.phone();
    const QString replay = QStringLiteral("Wykryto próbę powtórzenia wcześniejszego żądania.");
    // hello() raises the counter before sending, so setting it to one less makes the request carry
    // exactly this number.
    for (const qint64 counter : {1, 2, 5}) {
        phone.counter = counter - 1;
        EXPECT_EQ(await(phone.hello()).status, 200) << counter;
    }
    // 5 repeats the last accepted value. 4 was never sent, but it is refused as well, because a
    // counter must exceed the highest one accepted so far, not merely be unused.
    for (const qint64 counter : {5, 4}) {
        phone.counter = counter - 1;
        const PhoneReply reply = await(phone.hello());
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.error(), replay);
        EXPECT_EQ(f.events.back().text,
                  QString("Odrzucono próbę powtórzenia żądania (licznik %1).").arg(counter));
    }
    // Counters may leave gaps.
    phone.counter = 99;
    // This request carries 100, after 5 as the last accepted value.
    EXPECT_EQ(await(phone.hello()).status, 200);

    PhoneClient other = f.phone("phone-2");
    // 1000 is above the 100 accepted before, so the refusal can only come from the device being a
    // different one.
    other.counter = 1000;
    const PhoneReply refused = await(other.hello());
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.error(), "Trwa już synchronizacja z innym urządzeniem.");
    EXPECT_EQ(f.events.back().kind, SyncServerEventKind::error);
    EXPECT_EQ(f.events.back().text, "Odrzucono próbę połączenia z innego urządzenia: phone-2");
    // The first phone sends 101 and is still accepted, so the refused attempt neither took over
    // its session nor left 1000 behind as the value to beat.
    EXPECT_EQ(await(phone.hello()).status, 200);
}

TEST(SyncServer, PairingCodeAndSessionLifetimes)
{
    {
        SyncServerFixture f;
        // The pairing code's limit is exclusive: at exactly 300 seconds it has expired, while 299
        // seconds, tried below, still pairs.
        f.clock.advanceSecs(5 * 60);
        const PhoneReply late = await(f.phone().hello());
        EXPECT_EQ(late.status, 401);
        EXPECT_EQ(late.error(), "Kod parowania wygasł. Wyświetl nowy kod na komputerze.");
    }
    SyncServerFixture f;
    // The session is bound at second 299, and its lifetime counts from there and not from the
    // moment the code was shown.
    f.clock.advanceSecs(5 * 60 - 1);
    PhoneClient phone = f.phone();
    EXPECT_EQ(await(phone.hello()).status, 200);
    f.clock.advanceSecs(60 * 60);
    EXPECT_EQ(await(phone.hello()).status, 200);  // the code expired, the session did not
    f.clock.advanceSecs(60 * 60);                 // exactly two hours after binding
    EXPECT_EQ(await(phone.hello()).status, 200);
    // The session limit is inclusive, unlike the code's: 3600 + 3600 = 7200 seconds after binding
    // still passes, and 7201 does not. The requests in between did not extend it.
    f.clock.advanceSecs(1);
    const PhoneReply expired = await(phone.hello());
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.error(), "Sesja synchronizacji wygasła. Sparuj urządzenia ponownie.");
}

TEST(SyncServer, PathsAndItemLookups)
{
    SyncServerFixture f;
    PhoneClient phone = f.phone();
    // The path exists for GET, so this shows that method and path are matched together and a wrong
    // method is answered like an unknown path.
    PhoneReply reply = await(phone.call("POST", "/sync/hello", QByteArray()));
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.error(), "Nieznany zasób: /sync/hello");
    // That request used up its counter.
    phone.counter -= 1;
    // Sends the number already spent on the 404 above. A request that passed authentication uses
    // up its counter whatever the outcome.
    EXPECT_EQ(await(phone.hello()).status, 401);

    reply = await(phone.call("GET", "/sync/item/"));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.error(), "Brak identyfikatora.");
    // The "#" must reach the server as part of the id and not be cut off as a URL fragment; the
    // echoed id in the message shows that it does.
    reply = await(phone.getItem("nie-ma#podpis"));
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.error(), "Nie ma pozycji nie-ma#podpis.");
    reply = await(phone.call("DELETE", "/sync/item/x"));
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.error(), "Nieznany zasób: /sync/item/x");
    // Without the metadata header the upload is refused as a plain 400, whereas an upload that has
    // one gets its refusal in a sealed reply with status 200.
    reply = await(phone.call("PUT", "/sync/item/x", QByteArray("abc")));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.error(), "Brak metadanych pozycji.");
}

TEST(SyncServer, BrokenBodiesAreRefusedAndWriteNothing)
{
    SyncServerFixture f;
    f.addDraft("p1");
    PhoneClient phone = f.phone();
    // Pairing comes first so that the refusals below stem from the bodies and not from
    // authentication.
    ASSERT_EQ(await(phone.hello()).status, 200);
    const QString before = f.writtenState();
    const QByteArray key = phone.sessionKey();

    // A plan whose envelope is 27 bytes, or whose tag was changed.
    qint64 c = ++phone.counter;
    // Length is judged before authenticity: 27 bytes get the too-short message, while the longer
    // envelope below, with one changed byte, gets the other one.
    PhoneReply reply = await(
        phone.raw(phone.build("POST", "/sync/plan", QByteArray(27, 'x'), phone.authHeaders(c))));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.error(), "Zaszyfrowana wiadomość jest za krótka, żeby być prawdziwa.");
    // c goes into both the associated data and the headers; if the two differed, the body would
    // fail to open for that reason instead of the changed tag.
    c = ++phone.counter;
    QByteArray sealed = PhoneClient::seal(
        key, "{}", PhoneClient::associatedData("POST", "/sync/plan", phone.deviceId, "c2s", c));
    // XOR with 1 always changes the byte, whatever the tag happens to be, so the test cannot pass
    // or fail by chance.
    sealed[sealed.size() - 1] = static_cast<char>(sealed[sealed.size() - 1] ^ 1);
    reply = await(phone.raw(phone.build("POST", "/sync/plan", sealed, phone.authHeaders(c))));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.error(), kNotAuthentic);

    // An upload sealed with another meta text than the one in its header.
    const QJsonObject clientMeta =
        itemMeta("c9", "client", 1, merged(phoneCommonFields(), {{"fullName", "X"}}));
    c = ++phone.counter;
    const QString shown = PhoneClient::encodeMeta(clientMeta);
    auto headers = phone.authHeaders(c);
    headers.emplace_back("x-sync-meta", shown.toLatin1());
    // The header carries the shown text, but the seal covers that text with an "x" added. The
    // server must therefore include the received header in its check, which ties the readable
    // metadata to the sealed body.
    const QByteArray body = PhoneClient::seal(
        key, {},
        PhoneClient::associatedData("PUT", "/sync/item/c9", phone.deviceId, "c2s", c, shown + "x"));
    reply = await(phone.raw(phone.build("PUT", "/sync/item/c9", body, headers)));
    // A refused item is still a successful HTTP exchange: the refusal sits inside the sealed reply
    // as accepted false with a reason.
    ASSERT_EQ(reply.status, 200);
    // The reply is opened by hand because the request was built by hand. It uses the same counter,
    // but the direction is "s2c" instead of "c2s", so a request cannot stand in for a reply.
    const auto opened = PhoneClient::open(
        key, reply.body,
        PhoneClient::associatedData("PUT", "/sync/item/c9", phone.deviceId, "s2c", c));
    ASSERT_TRUE(opened);
    EXPECT_EQ(QJsonDocument::fromJson(*opened).object().value("failureReason").toString(),
              kNotAuthentic);
    EXPECT_EQ(f.events.back().text, "Odrzucono c9: " + kNotAuthentic);

    // The URL names another item than the meta: refused without an event.
    const size_t eventsBefore = f.events.size();
    reply = await(phone.putItem("c8", clientMeta, {}));
    EXPECT_EQ(QJsonDocument::fromJson(reply.plaintext).object().value("failureReason").toString(),
              "Identyfikator w metadanych (c9) nie zgadza się z adresem żądania.");
    EXPECT_EQ(f.events.size(), eventsBefore);

    // A finalized protocol's photo is refused with the closed message.
    f.finalize("p1");
    const QByteArray jpeg = "JPEG";
    reply = await(phone.putItem(
        "f1",
        itemMeta("f1", "photo", 1,
                 merged(phoneCommonFields(),
                        {{"protocolId", "p1"}, {"appTimestamp", "2026-03-14T10:00:00Z"}})),
        jpeg));
    EXPECT_TRUE(QJsonDocument::fromJson(reply.plaintext)
                    .object()
                    .value("failureReason")
                    .toString()
                    .contains("jest zamknięty"));
    EXPECT_EQ(f.writtenState(), before);
}

TEST(SyncServer, BodiesOverTheLimit)
{
    SyncServerFixture f;
    PhoneClient phone = f.phone();
    ASSERT_EQ(await(phone.hello()).status, 200);
    const QString before = f.writtenState();
    // One byte above 64 MB (67,108,864 + 1), the smallest body that has to be refused.
    const QByteArray huge(64 * 1024 * 1024 + 1, 'z');

    qint64 c = ++phone.counter;
    // The body is not sealed at all. Getting the size message instead of the authenticity one
    // shows that the limit applies before an attempt to open it.
    PhoneReply reply =
        await(phone.raw(phone.build("POST", "/sync/plan", huge, phone.authHeaders(c))));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.error(), kTooLarge);

    c = ++phone.counter;
    auto headers = phone.authHeaders(c);
    headers.emplace_back("x-sync-meta",
                         PhoneClient::encodeMeta(itemMeta("f1", "photo", 1, {})).toLatin1());
    // The same oversized body sent as an item: here the limit is reported in a sealed reply with
    // status 200, as for other refused items.
    reply = await(phone.raw(phone.build("PUT", "/sync/item/f1", huge, headers)));
    ASSERT_EQ(reply.status, 200);
    const auto opened = PhoneClient::open(
        phone.sessionKey(), reply.body,
        PhoneClient::associatedData("PUT", "/sync/item/f1", phone.deviceId, "s2c", c));
    ASSERT_TRUE(opened);
    EXPECT_EQ(
        *opened,
        QString(R"({"id":"f1","accepted":false,"failureReason":"%1"})").arg(kTooLarge).toUtf8());
    EXPECT_EQ(f.writtenState(), before);
}

TEST(SyncServer, ASlowClientGetsTheTimeOut)
{
    SyncServerLimits limits;
    // Shortened so the test need not wait long; the pause further down, 1500 ms, must stay well
    // above it.
    limits.http.requestTime = std::chrono::milliseconds(400);
    SyncServerFixture f(limits);
    PhoneClient phone = f.phone();
    ASSERT_EQ(await(phone.hello()).status, 200);
    const QString before = f.writtenState();
    const qint64 c = ++phone.counter;
    const QByteArray key = phone.sessionKey();
    // Sealed correctly, so that time is the sole ground for refusing this request.
    const QByteArray body = PhoneClient::seal(
        key, R"({"protocolVersion":1,"deviceId":"p","entries":[]})",
        PhoneClient::associatedData("POST", "/sync/plan", phone.deviceId, "c2s", c));
    const QByteArray request = phone.build("POST", "/sync/plan", body, phone.authHeaders(c));
    // Everything but the last 10 bytes goes out at once, and the rest follows after 1500 ms. The
    // headers are complete by then, so it is the body that keeps the server waiting.
    const PhoneReply reply =
        await(phone.rawSlow(request.left(request.size() - 10), request.right(10), 1500));
    EXPECT_EQ(reply.status, 408);
    EXPECT_EQ(reply.error(), "Przekroczono limit czasu żądania.");
    EXPECT_EQ(f.events.back().text, "Żądanie przekroczyło limit czasu (60 s) i zostało przerwane.");
    EXPECT_EQ(f.writtenState(), before);
}

TEST(SyncServer, ListenerLimitsCloseTheConnection)
{
    SyncServerLimits limits;
    limits.http.headerTime = std::chrono::milliseconds(300);
    // Five bad connections follow one another with room for two, so the closing hello() succeeds
    // only if finished connections give their places back.
    limits.http.maxConnections = 2;
    SyncServerFixture f(limits);
    PhoneClient phone = f.phone();
    // A header that never ends, an oversized target, garbage.
    const QByteArray cases[] = {
        "GET /sync/hello HTTP/1.1\r\nx-sync-token: ",
        "GET /sync/item/" + QByteArray(5000, 'a') + " HTTP/1.1\r\n\r\n",
        "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03",
    };
    for (const QByteArray& bytes : cases) {
        const PhoneReply reply = await(phone.raw(bytes, 5000));
        // Status 0 stands for a connection that ended without an HTTP reply.
        EXPECT_EQ(reply.status, 0) << bytes.left(40).constData();
    }
    // An oversized header is told why, whether or not its end ever comes.
    for (const QByteArray& end : {QByteArray("\r\n\r\n"), QByteArray()}) {
        // 130 KB of padding exceeds the 128 KB limit. The second round never ends its header, so
        // the size has to be checked as the bytes arrive and not once the header is complete.
        const PhoneReply reply = await(phone.raw(
            "GET /sync/hello HTTP/1.1\r\nx-pad: " + QByteArray(130 * 1024, 'a') + end, 5000));
        EXPECT_EQ(reply.status, 431);
        EXPECT_EQ(reply.error(), "Nagłówek żądania przekracza dopuszczalny rozmiar (128 KB).");
    }
    // None of these requests reached authentication, so nothing was recorded and the phone can
    // still pair afterwards.
    EXPECT_TRUE(f.events.empty());
    EXPECT_EQ(await(phone.hello()).status, 200);
}

TEST(SyncServer, StoppingWithARequestInFlightDropsItsReply)
{
    SyncServerFixture f;
    PhoneClient phone = f.phone();
    const qint64 c = ++phone.counter;
    const QByteArray body = PhoneClient::seal(
        phone.sessionKey(), "{}",
        PhoneClient::associatedData("POST", "/sync/plan", phone.deviceId, "c2s", c));
    const QByteArray request = phone.build("POST", "/sync/plan", body, phone.authHeaders(c));
    // The header arrives and binds the phone; the body is still on its way
    // when the server stops and is deleted.
    QCoro::Task<PhoneReply> pending =
        phone.rawSlow(request.left(request.size() - 5), request.right(5), 800, 5000);
    // Waits for proof that the headers were processed. Without it, stop() could run before the
    // server had seen the request, and there would be nothing in flight to drop.
    ASSERT_TRUE(welmora::test::waitUntil([&] { return !f.events.empty(); }));
    EXPECT_EQ(f.events[0].kind, SyncServerEventKind::paired);
    await(f.server->stop());
    EXPECT_FALSE(f.server->isRunning());
    // Stopping also ends the pairing: the session bound a moment ago is gone.
    EXPECT_EQ(f.server->session(), std::nullopt);
    // The phone's coroutine is still waiting to send its last 5 bytes at this point, so the server
    // goes away under an open request.
    f.server.reset();
    const PhoneReply reply = await(std::move(pending));
    EXPECT_EQ(reply.status, 0);
    // The pairing event stays the only one; the dropped request reports neither success nor an
    // error.
    EXPECT_EQ(f.events.size(), 1u);
}

TEST(SyncServer, StartingTwiceIsRefused)
{
    SyncServerFixture f;
    try {
        await(f.server->start("127.0.0.1", QHostAddress::LocalHost));
        // Reached only if the second start does not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "started twice";
    } catch (const SyncServerStateError& e) {
        EXPECT_EQ(e.message(), "Serwer synchronizacji już działa.");
    }
    EXPECT_FALSE(defaultComputerName().isEmpty());
    EXPECT_GT(f.pairing.port, 0);
    EXPECT_EQ(f.pairing.computerName, "WARSZTAT");
}

// A photo is written out while it arrives; every refusal that comes only
// once it is all in (the tag, the checksum, the id, a closed protocol) takes
// the file away again.
TEST(SyncServer, PhotosRefusedAfterTheLastByteLeaveNoFile)
{
    SyncServerFixture f;
    f.addDraft("p1");
    // Made before the snapshot, so a newly created folder cannot be the difference found later.
    ASSERT_TRUE(QDir().mkpath(f.dir.filePath("photos/2026/p1")));
    PhoneClient phone = f.phone();
    ASSERT_EQ(await(phone.hello()).status, 200);
    const QString before = f.writtenState();
    // The odd 7 bytes keep the length off round block sizes, so the last piece written is a
    // partial one.
    const QByteArray payload(3 * 1024 * 1024 + 7, 'J');
    const QJsonObject photoMeta =
        itemMeta("f1", "photo", 1,
                 merged(phoneCommonFields(),
                        {{"protocolId", "p1"}, {"appTimestamp", "2026-03-14T10:00:00Z"}}));
    const QString checksum = "Plik uszkodzony w transferze — niezgodna suma kontrolna.";

    // build is a function so that a request is prepared at the moment it is sent, and the counters
    // rise in the order of sending.
    struct Case {
        const char* name;
        std::function<PhoneClient::PreparedCall()> build;
        QString reason;
    };
    // Changes one bit after sealing and leaves length and headers alone. With fromEnd 1 it hits
    // the last byte, which belongs to the tag; with 100000 it lands inside the encrypted photo of
    // 3,145,735 bytes.
    const auto flipped = [&](qsizetype fromEnd) {
        PhoneClient::PreparedCall call = phone.preparePut("f1", photoMeta, payload);
        const qsizetype at = call.bytes.size() - fromEnd;
        call.bytes[at] = static_cast<char>(call.bytes[at] ^ 0x10);
        return call;
    };
    const Case cases[] = {
        {"flipped tag", [&] { return flipped(1); }, kNotAuthentic},
        {"flipped byte inside", [&] { return flipped(100000); }, kNotAuthentic},
        {"wrong checksum",
         [&] {
             // The false hash is put in before sealing, so the message is authentic and only the
             // comparison with the received bytes can refuse it.
             QJsonObject wrong = photoMeta;
             wrong.insert("contentHash", sha("something else"));
             return phone.prepare("PUT", "/sync/item/f1", payload, PhoneClient::encodeMeta(wrong));
         },
         checksum},
        {"other id in the address", [&] { return phone.preparePut("f2", photoMeta, payload); },
         "Identyfikator w metadanych (f1) nie zgadza się z adresem żądania."},
    };
    for (const Case& c : cases) {
        const PhoneReply reply = await(phone.send(c.build()));
        ASSERT_EQ(reply.status, 200) << c.name;
        // The default is true, so a reply without the "accepted" key fails here instead of passing
        // as a refusal.
        EXPECT_EQ(reply.json().value("accepted").toBool(true), false) << c.name;
        EXPECT_EQ(reply.json().value("failureReason").toString(), c.reason) << c.name;
        EXPECT_EQ(f.writtenState(), before) << c.name;
    }

    // Refused by the import itself: the protocol was closed meanwhile.
    f.finalize("p1");
    // A new snapshot after closing limits the comparison to what the upload does.
    const QString closedBefore = f.writtenState();
    // Same metadata and payload as before, this time unaltered, so the transfer itself succeeds
    // and the refusal comes from the closed protocol.
    const PhoneReply closed = await(phone.putItem("f1", photoMeta, payload));
    EXPECT_TRUE(closed.json().value("failureReason").toString().contains("jest zamknięty"));
    EXPECT_EQ(f.writtenState(), closedBefore);
}

TEST(SyncServer, AStopDuringAPhotoUploadLeavesNoFile)
{
    SyncServerFixture f;
    f.addDraft("p1");
    ASSERT_TRUE(QDir().mkpath(f.dir.filePath("photos/2026/p1")));
    PhoneClient phone = f.phone();
    ASSERT_EQ(await(phone.hello()).status, 200);
    const QString before = f.writtenState();
    // Just the prepared bytes are kept, because the request is sent in two parts by hand, with the
    // last 100 bytes held back for 800 ms.
    const QByteArray request =
        phone
            .preparePut(
                "f1",
                itemMeta("f1", "photo", 1,
                         merged(phoneCommonFields(),
                                {{"protocolId", "p1"}, {"appTimestamp", "2026-03-14T10:00:00Z"}})),
                QByteArray(2 * 1024 * 1024, 'J'))
            .bytes;
    // Most of the photo arrives (and is being written out) when the server stops.
    QCoro::Task<PhoneReply> pending =
        phone.rawSlow(request.left(request.size() - 100), request.right(100), 800, 5000);
    // A changed state means that part of the photo is already on disk. Without this wait the test
    // could pass simply because no file had been started.
    ASSERT_TRUE(welmora::test::waitUntil([&] { return f.writtenState() != before; }));
    await(f.server->stop());
    f.server.reset();
    // The phone gets no answer at all, not even a refusal.
    EXPECT_EQ(await(std::move(pending)).status, 0);
    // Polled instead of compared once, since the partial file may disappear slightly later than
    // stop() returns.
    EXPECT_TRUE(welmora::test::waitUntil([&] { return f.writtenState() == before; }));
}
