#pragma once

#include "store/records/DateTime.h"
#include "store/records/Enums.h"
#include "sync/core/JsonValue.h"
#include "sync/core/SyncItem.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

namespace welmora::sync {

using store::SyncEntityType;

// The sync protocol version of this program.
inline constexpr int kSyncProtocolVersion = 1;
inline constexpr auto kSignatureSuffix = "#podpis";

// The Polish noun of a record kind in event texts ("protokół", "zdjęcie", ...).
QString entityNoun(SyncEntityType type);
// The kind named on the wire; SyncFormatError for any other text.
SyncEntityType entityTypeFromName(const QString& name);

// The item id of a protocol's signature image: the protocol id + "#podpis".
QString signatureItemId(const QString& protocolId);

// "2026-03-05T09:41:07.000Z": UTC, milliseconds, and three more digits only
// when the microseconds are not zero. None stays none.
std::optional<QString> toIsoUtc(const std::optional<store::DateTime>& moment);
QString toIsoUtc(const store::DateTime& moment);
// ISO-8601 with or without fractions and zone offset (a text without a zone
// is local time), as a UTC date-time; SyncFormatError when it does not parse.
store::DateTime parseIsoUtc(const QString& text);
std::optional<store::DateTime> parseIsoUtc(const std::optional<QString>& text);

// Reading received JSON values. A missing key or a value of another kind is
// a SyncFormatError naming the key.
namespace wire {
QString requiredText(const JsonValue::Object& object, QStringView key);
std::optional<QString> optionalText(const JsonValue::Object& object, QStringView key);
// A number with its fraction cut off. A number outside the range of 64-bit
// integers (or not finite) is refused with SyncRejection instead of being
// squeezed into one.
qint64 requiredWhole(const JsonValue::Object& object, QStringView key);
std::optional<qint64> optionalWhole(const JsonValue::Object& object, QStringView key);
double requiredReal(const JsonValue::Object& object, QStringView key);
std::optional<bool> optionalBool(const JsonValue::Object& object, QStringView key);
store::DateTime requiredTime(const JsonValue::Object& object, QStringView key);
std::optional<store::DateTime> optionalTime(const JsonValue::Object& object, QStringView key);
// Parses UTF-8 JSON text that must be an object; SyncFormatError otherwise.
JsonValue::Object parseObject(const QByteArray& utf8);
}  // namespace wire

// The outcome of comparing the peer's protocol version with ours.
struct ProtocolVersionCheck {
    bool compatible = true;
    QString reason;  // the Polish reason of a mismatch
};
ProtocolVersionCheck checkProtocolVersion(qint64 version);

// 24 random bytes in base64url without padding: 32 characters.
QString generatePairingToken();

// The pairing data shown as the QR code; one per start of the server.
struct PairingSession {
    static constexpr int kValiditySeconds = 300;

    int formatVersion = 1;
    QString host;
    int port = 0;
    QString token;
    QString computerName;
    store::DateTime expiresAt;  // UTC

    // Draws a new token; valid for five minutes from `now`.
    static PairingSession create(const QString& computerName, const QString& host,
                                 const store::DateTime& now, int port);

    JsonValue toQrJson() const;
    QString qrText() const;
    // True from the moment of expiry on.
    bool isExpired(const store::DateTime& now) const;
};

struct ManifestEntry {
    QString id;
    SyncEntityType type = SyncEntityType::client;
    qint64 version = 0;
    store::DateTime updatedAt;
    std::optional<QString> contentHash;
    std::optional<qint64> byteSize;

    JsonValue toJson() const;
    static ManifestEntry fromJson(const JsonValue& json);
    bool operator==(const ManifestEntry&) const = default;
};

struct SyncManifest {
    qint64 protocolVersion = kSyncProtocolVersion;
    QString deviceId;
    std::vector<ManifestEntry> entries;

    JsonValue toJson() const;
    static SyncManifest fromJson(const JsonValue& json);
    // Decrypted bytes: UTF-8 JSON of a manifest.
    static SyncManifest fromBytes(const QByteArray& utf8);
};

struct SyncPlan {
    std::vector<QString> requestedIds;
    std::vector<QString> skippedIds;
    std::optional<QString> rejectionReason;

    JsonValue toJson() const;
};

struct SyncItemResult {
    QString id;
    bool accepted = false;
    std::optional<QString> failureReason;

    JsonValue toJson() const;
};

}  // namespace welmora::sync
