#include "store/records/Companions.h"
#include "support/Printers.h"
#include "support/SyncFixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

using namespace welmora::sync;
using namespace welmora::store;
using welmora::test::await;
using welmora::test::merged;
using welmora::test::PhoneClient;
using welmora::test::phoneCommonFields;
using welmora::test::PhoneReply;
using welmora::test::SyncServerFixture;

namespace {

const QHostAddress kOtherHost(QStringLiteral("127.0.0.2"));
const QHostAddress kPhoneHost(QStringLiteral("127.0.0.1"));

// Connections from one source address that keep coming back: each sends an
// unauthenticated request (or the start of a header it never finishes) and,
// once the server answers or drops it, opens again. Bounded by the number of
// connections it opens in all.
class Flood {
public:
    enum class Kind { unauthenticated, unfinishedHeader };

    Flood(QHostAddress source, quint16 port, int connections, Kind kind, int maxOpened)
        : source_(std::move(source)), port_(port), kind_(kind), maxOpened_(maxOpened)
    {
        for (int i = 0; i < connections; ++i) {
            open();
        }
    }
    ~Flood() { stop(); }

    void stop()
    {
        running_ = false;
        for (const std::unique_ptr<QTcpSocket>& socket : sockets_) {
            socket->abort();
        }
    }

    int opened() const { return opened_; }
    int answered() const { return answered_; }

private:
    void open()
    {
        if (!running_ || opened_ >= maxOpened_) {
            return;
        }
        ++opened_;
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* s = socket.get();
        if (!s->bind(source_)) {
            ADD_FAILURE() << "cannot bind to " << source_.toString().toStdString();
            running_ = false;
            return;
        }
        QObject::connect(s, &QTcpSocket::connected, s, [this, s] {
            s->write(kind_ == Kind::unauthenticated
                         ? QByteArray("GET /sync/manifest HTTP/1.1\r\nHost: x\r\n"
                                      "x-sync-token: zly\r\n\r\n")
                         : QByteArray("GET /sync/hello HTTP/1.1\r\nHost: x\r\nx-sync-token: "));
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
            if (s->readAll().startsWith("HTTP/1.1 401")) {
                ++answered_;
            }
        });
        // Dropped or answered and closed: come back at once.
        QObject::connect(s, &QTcpSocket::stateChanged, s, [this](QAbstractSocket::SocketState st) {
            if (st == QAbstractSocket::UnconnectedState && running_) {
                QTimer::singleShot(0, &context_, [this] { open(); });
            }
        });
        s->connectToHost(QHostAddress::LocalHost, port_);
        sockets_.push_back(std::move(socket));
    }

    QObject context_;  // ends the reopenings still queued with the flood
    QHostAddress source_;
    quint16 port_;
    Kind kind_;
    int maxOpened_;
    bool running_ = true;
    int opened_ = 0;
    int answered_ = 0;
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
};

QJsonObject meta(const QString& id, const QString& type, const QJsonObject& fields)
{
    return welmora::test::itemMeta(id, type, 1, fields);
}

QJsonObject protocolFields(const QString& notes, const QString& fuel)
{
    return merged(phoneCommonFields(), {{"vehicleId", "v1"},
                                        {"clientId", "c1"},
                                        {"kind", "issue"},
                                        {"status", "draft"},
                                        {"documentNumber", "WYD/2026/0002-X"},
                                        {"fuelLevel", fuel},
                                        {"equipmentNotes", notes},
                                        {"damageNotes", notes}});
}

bool accepted(const PhoneReply& reply)
{
    return reply.status == 200 && reply.opened && reply.json().value("accepted").toBool();
}

// A whole exchange of the stand-in phone: pairing, the desktop's manifest
// and every item of it, the plan and the uploads it asks for. The reason of
// the first step that failed, or empty.
std::string wholeExchange(PhoneClient& phone)
{
    if (const PhoneReply hello = await(phone.hello()); hello.status != 200 || !hello.opened) {
        return "hello: " + std::to_string(hello.status);
    }
    const PhoneReply manifest = await(phone.manifest());
    if (manifest.status != 200 || !manifest.opened) {
        return "manifest: " + std::to_string(manifest.status);
    }
    for (const QJsonValue& e : manifest.json().value("entries").toArray()) {
        const QString id = e.toObject().value("id").toString();
        if (const PhoneReply item = await(phone.getItem(id)); item.status != 200 || !item.opened) {
            return "item " + id.toStdString() + ": " + std::to_string(item.status);
        }
    }
    const QJsonObject mine{
        {"protocolVersion", 1},
        {"deviceId", "phone-1"},
        {"entries", QJsonArray{QJsonObject{{"id", "p2"},
                                           {"type", "protocol"},
                                           {"version", 1},
                                           {"updatedAt", "2026-03-14T10:00:00.000Z"}},
                               QJsonObject{{"id", "m2"},
                                           {"type", "damageMarker"},
                                           {"version", 1},
                                           {"updatedAt", "2026-03-14T10:00:00.000Z"}}}}};
    const PhoneReply plan = await(phone.plan(mine));
    if (plan.status != 200 || plan.plaintext != R"({"requestedIds":["p2","m2"],"skippedIds":[]})") {
        return "plan: " + std::to_string(plan.status) + " " + plan.plaintext.toStdString();
    }
    if (!accepted(await(
            phone.putItem("p2", meta("p2", "protocol", protocolFields("kompletne", "1/2")), {})))) {
        return "protocol refused";
    }
    const QJsonObject marker =
        merged(phoneCommonFields(),
               {{"protocolId", "p2"}, {"view", "left"}, {"kind", "dent"}, {"x", 0.5}, {"y", 0.5}});
    if (!accepted(await(phone.putItem("m2", meta("m2", "damageMarker", marker), {})))) {
        return "marker refused";
    }
    return {};
}

}  // namespace

// One host without the token, flooding the server from many connections,
// or holding them with headers it never finishes, keeps the phone on
// another address out of nothing.
TEST(SyncHostileNetwork, ThePhoneGetsThroughWhileAnotherHostFloods)
{
    struct Case {
        const char* name;
        Flood::Kind kind;
        int connections;
    };
    const Case cases[] = {
        {"unauthenticated requests", Flood::Kind::unauthenticated, 50},
        {"unfinished headers", Flood::Kind::unfinishedHeader, 40},
    };
    for (const Case& c : cases) {
        SyncServerFixture f;
        f.addDraft("p1");
        Flood flood(kOtherHost, f.pairing.port, c.connections, c.kind, 4000);
        // The flood holds its slots before the phone comes.
        ASSERT_TRUE(welmora::test::waitUntil([&] {
            return c.kind == Flood::Kind::unauthenticated ? flood.answered() >= c.connections
                                                          : flood.opened() >= 2 * c.connections;
        }));
        QElapsedTimer took;
        took.start();
        PhoneClient phone = f.phone();
        EXPECT_EQ(wholeExchange(phone), "") << c.name;
        EXPECT_LT(took.elapsed(), 10000) << c.name;
        if (c.kind == Flood::Kind::unauthenticated) {
            EXPECT_GT(flood.answered(), 0) << c.name;  // refused at once, not left hanging
        }
        flood.stop();
        EXPECT_EQ(f.count("damage_markers"), 1) << c.name;
        EXPECT_EQ(await(f.repo.findById<Protocol>("p2"))->equipmentNotes(), "kompletne");
    }
}

// A flood from the phone's own address may keep the phone out while it
// lasts, but leaves nothing behind: right after it stops every request is
// answered, within a second.
TEST(SyncHostileNetwork, AFloodFromThePhonesAddressLeavesNothingBehind)
{
    SyncServerFixture f;
    PhoneClient phone = f.phone();
    ASSERT_EQ(await(phone.hello()).status, 200);
    {
        Flood flood(kPhoneHost, f.pairing.port, 50, Flood::Kind::unauthenticated, 1500);
        ASSERT_TRUE(welmora::test::waitUntil([&] { return flood.opened() >= 1500; }));
        EXPECT_GT(flood.answered(), 0);
        flood.stop();
    }
    QElapsedTimer sinceStop;
    sinceStop.start();
    const QByteArray unauthenticated = phone.build("GET", "/sync/manifest", std::nullopt, {});
    int answered = 0;
    for (int i = 0; i < 10; ++i) {
        // A connection that the server takes before it has seen the last of
        // the flood's closes may still be turned away: it is tried again.
        PhoneReply reply;
        while (reply.status == 0 && sinceStop.elapsed() < 1000) {
            reply = i % 2 == 0 ? await(phone.hello()) : await(phone.raw(unauthenticated, 1000));
        }
        EXPECT_EQ(reply.status, i % 2 == 0 ? 200 : 401) << i;
        answered += reply.status != 0 ? 1 : 0;
    }
    EXPECT_EQ(answered, 10);
    EXPECT_LE(sinceStop.elapsed(), 1000);
}

// A refused request is answered and its connection closed at once, so a
// client that waits for the close is not held.
TEST(SyncHostileNetwork, ARefusedRequestIsClosedAtOnce)
{
    SyncServerFixture f;
    PhoneClient phone = f.phone();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, f.pairing.port);
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(phone.build("GET", "/sync/manifest", std::nullopt, {}));
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(welmora::test::waitUntil(
        [&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_LT(took.elapsed(), 500);
    EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 401"));
}

// A record travels in its header ("x-sync-meta"): the longest notes a
// protocol or an amendment may hold arrive whole, in Polish letters.
TEST(SyncHostileNetwork, TheLongestLegalRecordsTravelInTheirHeader)
{
    SyncServerFixture f;
    f.addDraft("p1");
    f.finalize("p1");
    PhoneClient phone = f.phone();
    ASSERT_EQ(await(phone.hello()).status, 200);
    const QString notes(5000, QChar(u'ż'));
    const QString fuel(300, QChar(u'ż'));

    const QJsonObject protocolMeta = meta("p2", "protocol", protocolFields(notes, fuel));
    ASSERT_GT(PhoneClient::encodeMeta(protocolMeta).size(), 16 * 1024);
    EXPECT_TRUE(accepted(await(phone.putItem("p2", protocolMeta, {}))));
    const QJsonObject amendmentMeta =
        meta("a1", "amendment",
             merged(phoneCommonFields(), {{"originalProtocolId", "p1"},
                                          {"reason", notes},
                                          {"changedByName", "Ewa Żak"},
                                          {"changesDescription", notes}}));
    EXPECT_TRUE(accepted(await(phone.putItem("a1", amendmentMeta, {}))));

    const std::optional<Protocol> protocol = await(f.repo.findById<Protocol>("p2"));
    ASSERT_TRUE(protocol);
    EXPECT_EQ(protocol->equipmentNotes(), notes);
    EXPECT_EQ(protocol->damageNotes(), notes);
    EXPECT_EQ(protocol->fuelLevel(), fuel);
    const std::optional<Amendment> amendment = await(f.repo.findById<Amendment>("a1"));
    ASSERT_TRUE(amendment);
    EXPECT_EQ(amendment->reason(), notes);
    EXPECT_EQ(amendment->changesDescription(), notes);
    // And back to the phone the same way.
    const PhoneReply back = await(phone.getItem("p2"));
    ASSERT_EQ(back.status, 200);
    const QJsonObject fields =
        PhoneClient::decodeMeta(back.headers.value("x-sync-meta")).value("fields").toObject();
    EXPECT_EQ(fields.value("equipmentNotes").toString(), notes);
    EXPECT_EQ(fields.value("fuelLevel").toString(), fuel);

    // Over the header limit: a plain error the phone can show, then the close.
    const QString before = f.writtenState();
    const QJsonObject tooLong =
        meta("p3", "protocol", protocolFields(QString(30000, QChar(u'ż')), fuel));
    const PhoneReply refused = await(phone.putItem("p3", tooLong, {}));
    EXPECT_EQ(refused.status, 431);
    EXPECT_EQ(refused.headers.value("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(refused.error(), "Nagłówek żądania przekracza dopuszczalny rozmiar (128 KB).");
    EXPECT_EQ(f.writtenState(), before);
    EXPECT_EQ(await(phone.hello()).status, 200);
}

// A marker stored for a protocol that has since been closed, pushed again
// under the id of a draft: the closed-protocol refusal, not a server error.
TEST(SyncHostileNetwork, AMarkerOfAClosedProtocolUnderADraftsIdIsRefused)
{
    SyncServerFixture f;
    f.addDraft("p1");
    f.addProtocol("p2", "c1", "v1");
    const auto t = f.clock.now();
    ASSERT_NO_THROW(
        await(insertRow(f.db, DamageMarkersCompanion::insert("m1", t, t, "p1", DamageView::left,
                                                             DamageKind::dent, 0.5, 0.5))));
    f.finalize("p1");
    PhoneClient phone = f.phone();
    ASSERT_EQ(await(phone.hello()).status, 200);
    const QString before = f.writtenState();
    const QJsonObject marker = merged(
        phoneCommonFields(),
        {{"protocolId", "p2"}, {"view", "top"}, {"kind", "scratch"}, {"x", 0.1}, {"y", 0.1}});
    const PhoneReply reply = await(phone.putItem("m1", meta("m1", "damageMarker", marker), {}));
    ASSERT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.json().value("accepted").toBool(true));
    const QString closed = QStringLiteral(
        "Protokół WYD/p1 jest zamknięty — jego treści nie można zmienić przez synchronizację. Do "
        "poprawki zamkniętego dokumentu służy korekta.");
    EXPECT_EQ(reply.json().value("failureReason").toString(), closed);
    EXPECT_EQ(f.events.back().text, "Odrzucono m1: " + closed);
    EXPECT_EQ(f.writtenState(), before);
    const std::optional<DamageMarker> stored = await(f.repo.findById<DamageMarker>("m1"));
    EXPECT_EQ(stored->protocolId(), "p1");
    EXPECT_EQ(stored->view(), DamageView::left);
}

// What the import cannot store for a reason of the database reaches the
// event log as a Polish sentence naming the item and the reason, never as
// the values it was writing.
TEST(SyncHostileNetwork, StoreFailuresAreDescribedWithoutTheirValues)
{
    SyncServerFixture f;
    PhoneClient phone = f.phone();
    ASSERT_EQ(await(phone.hello()).status, 200);
    const QString name = QStringLiteral("Jan Kowalski ") + QString(200, QChar(u'x'));
    const PhoneReply reply = await(phone.putItem(
        "c9",
        meta("c9", "client",
             merged(phoneCommonFields(), {{"fullName", name}, {"phone", "600100200"}})),
        {}));
    EXPECT_EQ(reply.status, 500);
    ASSERT_FALSE(f.events.empty());
    const QString text = f.events.back().text;
    EXPECT_EQ(text,
              "Błąd obsługi żądania: nie zapisano pozycji c9 (dane klienta): dane niezgodne z "
              "definicją tabeli — imię i nazwisko: za długie (najwyżej 200 znaków, podano 213)");
    for (const char* leak : {"Kowalski", "600100200", "Companion", "Value("}) {
        EXPECT_FALSE(text.contains(QLatin1String(leak))) << leak;
    }
    EXPECT_EQ(f.count("clients"), 0);
}
