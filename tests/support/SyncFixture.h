/*
 * Builds sync items in memory and applies them to a repository over a temporary database, either
 * directly or through a server listening on the local host. The item builders put shared fields,
 * type-specific fields and payload bytes together. Their results go to `apply` when success is
 * expected, or to `refusalOfApply` when the test wants the failure as text. The server fixture
 * adds a second repository over the same database and folder, so what phones send can be checked
 * with the inherited helpers. Its constructor has to finish before `phone` is called, because the
 * pairing code exists after the server has started.
 */
#pragma once

#include "store/files/ProtocolFileStore.h"
#include "store/integrity/Ed25519KeyPair.h"
#include "store/integrity/SealChainService.h"
#include "support/RepositoryFixture.h"
#include "sync/core/SyncErrors.h"
#include "sync/core/SyncRepository.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <optional>

namespace welmora::test {

// A real database and support directory with the sync record store over
// them, and items as the phone would send them.
struct SyncFixture : RepositoryFixture {
    // Uses the database, folder and clock of the base class, which are constructed before this
    // member.
    sync::SyncRepository repo{db, store::ProtocolFileStore(dir.dataDir()), clock};

    static QString iso(const store::DateTime& t) { return sync::toIsoUtc(t); }
    QString nowIso() const { return iso(clock.now()); }

    // Times come from the fixture's clock, so a test that moves the clock changes what later items
    // carry.
    sync::JsonValue::Object common(const QString& deviceId = QStringLiteral("phone-dev"))
    {
        return {{"createdAt", nowIso()},
                {"updatedAt", nowIso()},
                {"deviceId", deviceId},
                {"isDeleted", false}};
    }

    // Appends without looking for equal keys: a key present in both lists ends up in the result
    // twice. `merged` below replaces instead.
    static sync::JsonValue::Object with(sync::JsonValue::Object base, sync::JsonValue::Object more)
    {
        for (auto& member : more) {
            base.push_back(std::move(member));
        }
        return base;
    }

    // The item's own update time is read from the clock here, separately from the "updatedAt"
    // inside `fields`. Replacing one leaves the other as it was.
    sync::SyncItem item(const QString& id, sync::SyncEntityType type, qint64 version,
                        sync::JsonValue::Object fields, QByteArray payload = {})
    {
        return sync::SyncItem{
            id, type, version, clock.now(), std::move(fields), std::move(payload)};
    }

    sync::SyncItem clientItem(const QString& id, qint64 version = 1,
                              const QString& name = QStringLiteral("Jan Kowalski"))
    {
        return item(id, sync::SyncEntityType::client, version,
                    with(common(), {{"fullName", name}, {"phone", "600100200"}}));
    }

    sync::SyncItem protocolItem(const QString& id, const QString& status = QStringLiteral("draft"),
                                qint64 version = 1)
    {
        // The vehicle "v1" and client "c1" are just references; nothing here creates them, so a
        // test that needs those rows has to add them first. The cast makes the mileage a 64-bit
        // integer, the type `sequence` has in a seal.
        return item(id, sync::SyncEntityType::protocol, version,
                    with(common(), {{"vehicleId", "v1"},
                                    {"clientId", "c1"},
                                    {"kind", "issue"},
                                    {"status", status},
                                    {"documentNumber", "WYD/2026/0007-ABCDEF01"},
                                    {"mileageKm", qint64(120500)},
                                    {"fuelLevel", "1/2"}}));
    }

    sync::SyncItem photoItem(const QString& id, const QString& protocolId, QByteArray bytes,
                             sync::JsonValue extension = sync::JsonValue(".jpg"))
    {
        // The hash has to be taken while `bytes` still holds the picture, since the return
        // statement moves it into the item. Hashing after the move could describe an empty array.
        sync::JsonValue::Object fields = with(common(), {{"protocolId", protocolId},
                                                         {"sha256Hash", hashOf(bytes)},
                                                         {"angle", "front"},
                                                         {"source", "camera"},
                                                         {"appTimestamp", nowIso()}});
        // A null extension leaves the key out altogether instead of sending a JSON null, so a test
        // can build a photo without that field.
        if (!extension.isNull()) {
            fields.emplace_back(QStringLiteral("extension"), std::move(extension));
        }
        return item(id, sync::SyncEntityType::photo, 1, std::move(fields), std::move(bytes));
    }

    // The coordinates go in unchecked, so a test can also send values such as -0.1 or 1.5.
    sync::SyncItem markerItem(const QString& id, const QString& protocolId, double x, double y)
    {
        return item(id, sync::SyncEntityType::damageMarker, 1,
                    with(common(), {{"protocolId", protocolId},
                                    {"view", "left"},
                                    {"kind", "dent"},
                                    {"x", x},
                                    {"y", y},
                                    {"note", "wgniecenie"}}));
    }

    sync::SyncItem signatureItem(const QString& protocolId, QByteArray png,
                                 std::optional<QString> fieldsProtocolId = std::nullopt)
    {
        // The item id is derived from `protocolId`, while the field may name another protocol.
        // With "p1" and `fieldsProtocolId` "p2", the id belongs to p1 and the field says p2. The
        // common fields are not included.
        return item(sync::signatureItemId(protocolId), sync::SyncEntityType::signature, 1,
                    {{"protocolId", fieldsProtocolId.value_or(protocolId)}}, std::move(png));
    }

    // A seal signed by `key` that continues a chain whose last node hash is `prev`.
    sync::SyncItem sealItem(const QString& id, const QString& protocolId, qint64 sequence,
                            const QString& prev, const store::Ed25519KeyPair& key,
                            const QString& payloadHash = QString(64, QLatin1Char('a')))
    {
        // Cuts the clock to whole seconds, so 10:00:00.750 becomes 10:00:00. The signed text and
        // the "timestamp" field both come from this value and therefore describe the same moment.
        const store::DateTime ts =
            store::DateTime::fromSecsSinceEpoch(clock.now().secsSinceEpoch(), true);
        // This text is both hashed and signed, so its parts must equal the fields sent below.
        // Changing a field alone breaks the match with "nodeHash" and "signature". The default
        // payload hash merely has the length of a SHA-256 in hex, 64 digits.
        const QString nodeText =
            store::sealNodeText(protocolId, sequence, store::SealKind::seal, prev, payloadHash,
                                store::sealTimestampText(ts), key.publicKeyBase64());
        // To continue the chain, pass this item's "nodeHash" as `prev` of the next seal, with the
        // next sequence number.
        return item(id, sync::SyncEntityType::protocolSeal, 1,
                    {{"protocolId", protocolId},
                     {"sequence", sequence},
                     {"kind", "seal"},
                     {"amendmentId", nullptr},
                     {"prevHash", prev},
                     {"payloadHash", payloadHash},
                     {"nodeHash", hashOf(nodeText.toUtf8())},
                     {"signature", key.signBase64(nodeText.toUtf8())},
                     {"devicePublicKey", key.publicKeyBase64()},
                     {"timestamp", iso(ts)}});
    }

    // Gives 64 lowercase hex digits, two for each of the 32 bytes of the digest.
    static QString hashOf(const QByteArray& bytes)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    static QByteArray readFile(const QString& path)
    {
        // A file that can't be opened gives the same empty array as an empty file, so check
        // existence separately where the difference matters.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A refusal leaves here as an exception and fails a test that doesn't catch it.
    void apply(const sync::SyncItem& received) { await(repo.applyItem(received)); }

    // The refusal message, "error: <text>" for another failure, or none.
    std::optional<QString> refusalOfApply(const sync::SyncItem& received)
    {
        // The first matching handler wins, so the refusal stands before the general one and keeps
        // its message without the "error: " prefix.
        try {
            await(repo.applyItem(received));
        } catch (const sync::SyncRejection& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QStringLiteral("error: ") + QString::fromUtf8(e.what());
        }
        // No value means the item was applied, which differs from a refusal with an empty message.
        return std::nullopt;
    }
};

}  // namespace welmora::test

#include "support/PhoneClient.h"
#include "sync/core/SyncServer.h"

#include <QHostAddress>
#include <QJsonObject>

namespace welmora::test {

// The "x-sync-meta" record of an item as the phone sends it.
inline QJsonObject itemMeta(const QString& id, const QString& type, int version,
                            const QJsonObject& fields)
{
    // The update time is fixed text, independent of the fixture's clock, unlike in
    // `SyncFixture::item`.
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"version", version},
                       {"updatedAt", "2026-03-14T10:00:00.000Z"},
                       {"fields", fields}};
}

// The fields every record of the phone carries.
inline QJsonObject phoneCommonFields()
{
    // Unlike `common`, this sends no "isDeleted"; a test that needs it adds it with `merged`.
    return QJsonObject{{"createdAt", "2026-03-14T10:00:00.000Z"},
                       {"updatedAt", "2026-03-14T10:00:00.000Z"},
                       {"deviceId", "phone-1"}};
}

// `a` with the keys of `b` put over it.
inline QJsonObject merged(QJsonObject a, const QJsonObject& b)
{
    // Inserting under an existing key replaces its value: "deviceId" of "phone-1" in `a` and
    // "phone-2" in `b` gives "phone-2". The caller's object stays unchanged, as `a` is a copy.
    for (auto it = b.begin(); it != b.end(); ++it) {
        a.insert(it.key(), it.value());
    }
    return a;
}

// A running sync server on 127.0.0.1 over a fresh database, its events, and
// stand-in phones made from its pairing code.
struct SyncServerFixture : SyncFixture {
    explicit SyncServerFixture(sync::SyncServerLimits limits = {})
    {
        server = std::make_unique<sync::SyncServer>(
            std::make_shared<sync::SyncRepository>(db, store::ProtocolFileStore(dir.dataDir()),
                                                   clock),
            QStringLiteral("desk-id"), QStringLiteral("WARSZTAT"), clock, limits);
        // Connected before the start, so events sent while starting are recorded too. The handler
        // keeps `this`, so the fixture must stay at one address.
        QObject::connect(server.get(), &sync::SyncServer::serverEvent,
                         [this](const sync::SyncServerEvent& e) { events.push_back(e); });
        pairing = await(server->start(QStringLiteral("127.0.0.1"), QHostAddress::LocalHost));
    }

    PhoneClient phone(const QString& deviceId = QStringLiteral("phone-1")) const
    {
        // Phones with different device ids share the one pairing code.
        return PhoneClient(pairing.qrText(), deviceId);
    }

    // Rows of every synchronised table and the audit log, and files below "photos".
    QString writtenState()
    {
        // Gives text such as "clients=1 vehicles=0 ..." followed by file paths, to compare before
        // and after a request. It shows added or removed rows and files, but not a row or file
        // changed in place.
        QString state;
        for (const char* table : {"clients", "vehicles", "protocols", "photos", "amendments",
                                  "damage_markers", "protocol_seals", "audit_events"}) {
            state += QStringLiteral("%1=%2 ").arg(table).arg(count(QString::fromLatin1(table)));
        }
        QDirIterator it(dir.filePath(QStringLiteral("photos")), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            state += it.next() + QLatin1Char(' ');
        }
        return state;
    }

    std::vector<QString> eventTexts() const
    {
        std::vector<QString> texts;
        for (const auto& e : events) {
            texts.push_back(e.text);
        }
        return texts;
    }

    // Null until the constructor body creates it.
    std::unique_ptr<sync::SyncServer> server;
    sync::PairingSession pairing;
    std::vector<sync::SyncServerEvent> events;
};

}  // namespace welmora::test
