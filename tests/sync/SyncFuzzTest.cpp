/*
 * Feeds random and damaged input to the sync code, first straight into the cipher and the parsers,
 * then over the network to a running server. Most input starts as something valid and is then
 * mutated, so that part of it gets past the first checks and reaches deeper code. Both tests draw
 * from one shared generator, so the bytes a test sees depend on which tests ran before it in the
 * same process. The loops stop on a count or a time limit, whichever comes first.
 */
#include "support/Printers.h"
#include "support/SyncFixture.h"
#include "sync/core/SessionCipher.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>

using namespace welmora::sync;
using welmora::test::await;
using welmora::test::PhoneClient;
using welmora::test::PhoneReply;
using welmora::test::SyncServerFixture;

namespace {

// A fixed seed, so that a failure can be repeated.
QRandomGenerator rng(20260516);

// A size of 0 gives an empty array, which the envelope loop can ask for because bounded(80) starts
// at 0.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(rng.bounded(256));
    }
    return bytes;
}

// Applies one to four edits to its own copy, so the caller's valid input can be reused. The result
// can equal the input, for example when two edits flip the same bit, so callers must not assume a
// difference.
QByteArray mutated(QByteArray bytes)
{
    const int edits = 1 + static_cast<int>(rng.bounded(4));
    // A truncate at 0 empties the array and ends the edits early, since no index is left to pick.
    for (int i = 0; i < edits && !bytes.isEmpty(); ++i) {
        const int at = static_cast<int>(rng.bounded(static_cast<quint32>(bytes.size())));
        switch (rng.bounded(4)) {
        case 0:
            // Flips a single bit: a draw of 5 gives the mask 0x20, which turns 'a' (0x61) into 'A'
            // (0x41).
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << rng.bounded(8)));
            break;
        case 1:
            bytes.truncate(at);
            break;
        case 2:
            bytes.insert(at, randomBytes(1 + static_cast<int>(rng.bounded(16))));
            break;
        default:
            // A length that runs past the end is clipped: at index 9 of 10 bytes, one byte goes
            // whatever the draw.
            bytes.remove(at, 1 + static_cast<int>(rng.bounded(8)));
            break;
        }
    }
    return bytes;
}

// Passes when f returns normally or throws one of the three sync error types. Handlers are tried
// in order, so these have to stand before the general std::exception one.
template <class F>
void expectOnlySyncErrors(F&& f)
{
    try {
        f();
    } catch (const SyncRejection&) {
    } catch (const SyncCryptoError&) {
    } catch (const SyncFormatError&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected error: " << e.what();
    }
}

}  // namespace

TEST(SyncFuzz, EnvelopesAndMetaNeverFailInAnUnexpectedWay)
{
    const SessionCipher cipher = SessionCipher::deriveNow(generatePairingToken());
    const QByteArray ad = "PUT|/sync/item/x|d|c2s|1|";
    const QByteArray valid = cipher.encryptNow("payload", ad);
    SyncItem item{"m1",
                  SyncEntityType::damageMarker,
                  3,
                  welmora::store::DateTime::utcTime(2026, 1, 1),
                  JsonValue::Object{{"x", 0.5}, {"y", 0.5}, {"sequence", qint64(1)}},
                  {}};
    const QByteArray metaJson = writeJson(item.metaJson());
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 20000 && clock.elapsed() < 10000; ++i) {
        // Odd rounds damage the valid envelope, even rounds use 0 to 79 random bytes.
        const QByteArray envelope =
            i % 2 ? mutated(valid) : randomBytes(static_cast<int>(rng.bounded(80)));
        try {
            const QByteArray opened = cipher.decryptNow(envelope, ad);
            // Reached only if decryption accepted the envelope, which is right just for a mutation
            // that happened to restore the valid bytes.
            EXPECT_EQ(envelope, valid);
            EXPECT_EQ(opened, QByteArray("payload"));
        } catch (const SyncCryptoError&) {
        }
        const QByteArray meta = mutated(metaJson);
        // Two rounds in three damage the JSON and then encode it properly, so the damage reaches
        // the JSON parser. Each third round also damages the encoded text, to exercise the
        // decoder.
        const QString text = i % 3
                                 ? QString::fromLatin1(meta.toBase64(QByteArray::Base64UrlEncoding))
                                 : QString::fromLatin1(mutated(meta.toBase64()));
        expectOnlySyncErrors([&] {
            const SyncItem parsed = parseSyncItem({}, text);
            validateSyncItem(parsed);
        });
        expectOnlySyncErrors([&] {
            SyncManifest::fromBytes(mutated(
                R"({"protocolVersion":1,"deviceId":"d","entries":[{"id":"a","type":"photo","version":2,"updatedAt":"2026-01-01T00:00:00Z","contentHash":"ab","byteSize":3}]})"));
        });
    }
}

// Random and mutated requests to the server on 127.0.0.1, for a bounded
// time: the server answers or closes each one, keeps serving, and writes
// nothing.
TEST(SyncFuzz, TheServerSurvivesMutatedRequestsAndWritesNothing)
{
    // A cut request can leave the server waiting for the rest. Short limits keep such waits from
    // using up the 12 seconds.
    SyncServerLimits limits;
    limits.http.headerTime = std::chrono::milliseconds(150);
    limits.http.requestTime = std::chrono::milliseconds(250);
    SyncServerFixture f(limits);
    f.addDraft("p1");
    PhoneClient phone = f.phone();
    ASSERT_EQ(await(phone.hello()).status, 200);
    // Taken after the greeting, so that whatever the greeting writes does not count as a change.
    const QString before = f.writtenState();

    // Requests that would write nothing even unchanged: reads, and an
    // upload that validation refuses.
    const QJsonObject refusedMarker{{"id", "m1"},
                                    {"type", "damageMarker"},
                                    {"version", 1},
                                    {"updatedAt", "2026-03-14T10:00:00Z"},
                                    {"fields", QJsonObject{{"createdAt", "2026-03-14T10:00:00Z"},
                                                           {"updatedAt", "2026-03-14T10:00:00Z"},
                                                           {"protocolId", "p1"},
                                                           {"view", "top"},
                                                           {"kind", "dent"},
                                                           {"x", 2.0},
                                                           {"y", 0.5}}}};
    const auto signedRequest = [&](const QByteArray& method, const QByteArray& path,
                                   std::optional<QByteArray> body, std::optional<QString> meta) {
        // The counter goes up for each request, and the same value must go into the headers and
        // the associated data.
        const qint64 c = ++phone.counter;
        auto headers = phone.authHeaders(c);
        if (meta) {
            headers.emplace_back("x-sync-meta", meta->toLatin1());
        }
        if (body) {
            body =
                PhoneClient::seal(phone.sessionKey(), *body,
                                  PhoneClient::associatedData(method, path, phone.deviceId, "c2s",
                                                              c, meta.value_or(QString())));
        }
        return phone.build(method, path, body, headers);
    };
    const QString markerMeta = PhoneClient::encodeMeta(refusedMarker);
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    while (clock.elapsed() < 12000 && sent < 400) {
        QByteArray request;
        switch (sent % 5) {
        case 0:
            request = randomBytes(1 + static_cast<int>(rng.bounded(600)));
            break;
        case 1:
            request = mutated(signedRequest("GET", "/sync/manifest", std::nullopt, std::nullopt));
            break;
        case 2:
            request = mutated(signedRequest(
                "POST", "/sync/plan", R"({"protocolVersion":1,"deviceId":"phone-1","entries":[]})",
                std::nullopt));
            break;
        case 3:
            // The empty QByteArray still counts as a body, so it is sealed; std::nullopt would
            // send none.
            request = mutated(signedRequest("PUT", "/sync/item/m1", QByteArray(), markerMeta));
            break;
        default:
            request =
                mutated(signedRequest("GET", "/sync/item/p1%23podpis", std::nullopt, std::nullopt));
            break;
        }
        const PhoneReply reply = await(phone.raw(request, 2000));
        EXPECT_TRUE(reply.status == 0 || (reply.status >= 200 && reply.status < 600));
        ++sent;
    }
    // Without a minimum, a server that stalls on each request would let the test pass after hardly
    // any input.
    EXPECT_GT(sent, 50);
    EXPECT_EQ(f.writtenState(), before);
    // Still serving.
    EXPECT_EQ(await(phone.hello()).status, 200);
    EXPECT_TRUE(f.server->isRunning());
}
