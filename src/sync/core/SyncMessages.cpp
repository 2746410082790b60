/*
 * Converts the sync protocol's messages between C++ structs and JSON and holds the small rules
 * both sides must agree on: kind names, date-time text, protocol version and pairing data.
 * Received bytes go through wire::parseObject to a JsonValue, and the fromJson methods then pick
 * the fields out with the typed readers in wire, so a malformed message ends in an exception and
 * never in a half-filled struct. Manifests travel both ways, while plans, item results and the QR
 * data are only written here. Nothing in this code keeps state between calls apart from one
 * compiled date pattern.
 */
#include "sync/core/SyncMessages.h"

#include "sync/core/SessionCipher.h"
#include "sync/core/SyncErrors.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace welmora::sync {

using store::DateTime;

// These nouns are user-facing Polish text. The names used on the wire come from store::enumName
// and are read back by entityTypeFromName, so changing a noun does not affect the protocol.
QString entityNoun(SyncEntityType type)
{
    switch (type) {
    case SyncEntityType::client:
        return QStringLiteral("dane klienta");
    case SyncEntityType::vehicle:
        return QStringLiteral("dane pojazdu");
    case SyncEntityType::protocol:
        return QStringLiteral("protokół");
    case SyncEntityType::signature:
        return QStringLiteral("podpis");
    case SyncEntityType::photo:
        return QStringLiteral("zdjęcie");
    case SyncEntityType::amendment:
        return QStringLiteral("korekta protokołu");
    case SyncEntityType::damageMarker:
        return QStringLiteral("znacznik uszkodzenia");
    case SyncEntityType::protocolSeal:
        return QStringLiteral("węzeł integralności");
    }
    // Reached only when the value matches no enumerator, for instance after an unchecked cast; the
    // caller then gets a null string.
    return {};
}

SyncEntityType entityTypeFromName(const QString& name)
{
    if (auto type = store::enumTryFromName<SyncEntityType>(name)) {
        return *type;
    }
    throw SyncFormatError(QStringLiteral("Nieznany rodzaj pozycji: %1").arg(name));
}

// For protocol id "p1" the result is "p1#podpis". SyncRepository::exportItem recognises signatures
// by this suffix and cuts it off again, so both must use the same constant.
QString signatureItemId(const QString& protocolId)
{
    return protocolId + QLatin1String(kSignatureSuffix);
}

// ---- Date-times ----

QString toIsoUtc(const DateTime& moment)
{
    return moment.toUtc().toIsoString();
}

std::optional<QString> toIsoUtc(const std::optional<DateTime>& moment)
{
    if (!moment) {
        return std::nullopt;
    }
    // The dereferenced value matches the plain DateTime overload exactly, so this call does not
    // come back to the optional one.
    return toIsoUtc(*moment);
}

DateTime parseIsoUtc(const QString& text)
{
    // Qt reads the date, time and zone; the fraction is taken apart here so
    // that microseconds survive (Qt keeps milliseconds only).
    static const QRegularExpression fraction(
        QStringLiteral("^([^.]*T\\d{2}:\\d{2}:\\d{2})\\.(\\d+)(.*)$"));
    // Holds the trimmed input, which is also what Qt parses unchanged when the text has no
    // fraction to remove.
    QString withoutFraction = text.trimmed();
    qint64 micros = 0;
    if (const auto match = fraction.match(withoutFraction); match.hasMatch()) {
        // Brings the fraction to exactly six digits, so it reads directly as microseconds: "5"
        // becomes "500000" and "1234567" is cut, not rounded, to "123456".
        const QString digits = match.captured(2).left(6).leftJustified(6, QLatin1Char('0'));
        micros = digits.toLongLong();
        // Joins the part up to the seconds with whatever followed the fraction, so
        // "09:41:07.25+01:00" becomes "09:41:07+01:00" and the zone offset still reaches Qt.
        withoutFraction = match.captured(1) + match.captured(3);
    }
    const QDateTime parsed = QDateTime::fromString(withoutFraction, Qt::ISODate);
    if (!parsed.isValid()) {
        throw SyncFormatError(QStringLiteral("Nieprawidłowa data: %1").arg(text));
    }
    // Epoch seconds already include the zone offset. The fraction counts forward from that second,
    // so adding it is also right for moments before 1970.
    const qint64 whole = parsed.toSecsSinceEpoch();
    return DateTime::fromMicrosSinceEpoch(whole * 1'000'000 + micros, true);
}

std::optional<DateTime> parseIsoUtc(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    return parseIsoUtc(*text);
}

// ---- Reading received values ----

namespace wire {

namespace {

// Being noreturn lets the readers below use a value straight after the check that calls this. The
// expected kind is a Polish noun in the genitive, to fit the sentence, and must stay Latin-1.
[[noreturn]] void wrongKind(QStringView key, const char* expected)
{
    throw SyncFormatError(QStringLiteral("Pole %1: oczekiwano %2.")
                              .arg(key.toString(), QString::fromLatin1(expected)));
}

// Treats an explicit JSON null like a missing key. The optional readers build on this, while the
// required ones call findKey themselves, so that a null fails their kind check.
const JsonValue* present(const JsonValue::Object& object, QStringView key)
{
    const JsonValue* value = findKey(object, key);
    return value && !value->isNull() ? value : nullptr;
}

qint64 wholeOf(const JsonValue& value, QStringView key)
{
    // Integers are returned directly because a detour through double would lose precision above
    // 2^53.
    if (value.kind() == JsonValue::Kind::integer) {
        return value.toInteger();
    }
    if (value.kind() != JsonValue::Kind::real) {
        wrongKind(key, "liczby");
    }
    // Cuts towards zero: 12.9 gives 12 and -12.9 gives -12. The range is checked after the cut and
    // before the cast, since casting a double that does not fit is undefined behaviour.
    const double number = std::trunc(value.toDouble());
    // 2^63 is exactly representable; anything at or beyond it has no 64-bit form.
    constexpr double kLimit = 9223372036854775808.0;
    // The limits are uneven on purpose: -2^63 itself fits in 64 bits and passes, while +2^63 does
    // not.
    if (!std::isfinite(number) || number >= kLimit || number < -kLimit) {
        throw SyncRejection(QStringLiteral("Wartość pola %1 jest poza dopuszczalnym zakresem.")
                                .arg(key.toString()));
    }
    return static_cast<qint64>(number);
}

}  // namespace

QString requiredText(const JsonValue::Object& object, QStringView key)
{
    const JsonValue* value = findKey(object, key);
    if (!value || !value->isText()) {
        wrongKind(key, "tekstu");
    }
    return value->toText();
}

std::optional<QString> optionalText(const JsonValue::Object& object, QStringView key)
{
    const JsonValue* value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->isText()) {
        wrongKind(key, "tekstu");
    }
    return value->toText();
}

// A null is not caught by the pointer check but by wholeOf, which accepts only the integer and
// real kinds.
qint64 requiredWhole(const JsonValue::Object& object, QStringView key)
{
    const JsonValue* value = findKey(object, key);
    if (!value) {
        wrongKind(key, "liczby");
    }
    return wholeOf(*value, key);
}

std::optional<qint64> optionalWhole(const JsonValue::Object& object, QStringView key)
{
    const JsonValue* value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    return wholeOf(*value, key);
}

double requiredReal(const JsonValue::Object& object, QStringView key)
{
    const JsonValue* value = findKey(object, key);
    if (!value || !value->isNumber()) {
        wrongKind(key, "liczby");
    }
    return value->toDouble();
}

std::optional<bool> optionalBool(const JsonValue::Object& object, QStringView key)
{
    const JsonValue* value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    // No conversion from numbers or text: 1 or "true" is an error, not true.
    if (value->kind() != JsonValue::Kind::boolean) {
        wrongKind(key, "wartości logicznej");
    }
    return value->toBool();
}

DateTime requiredTime(const JsonValue::Object& object, QStringView key)
{
    return parseIsoUtc(requiredText(object, key));
}

std::optional<DateTime> optionalTime(const JsonValue::Object& object, QStringView key)
{
    // Absence passes straight through the optional overload of parseIsoUtc; text that is present
    // but unreadable still throws.
    return parseIsoUtc(optionalText(object, key));
}

JsonValue::Object parseObject(const QByteArray& utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(utf8);
    // decode() converts lazily, so the error state means something only after the result has been
    // turned into the QString above.
    if (decoder.hasError()) {
        throw SyncFormatError(QStringLiteral("Wiadomość nie jest poprawnym tekstem UTF-8."));
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw SyncFormatError(QStringLiteral("Nieczytelny JSON: %1").arg(error.errorString()));
    }
    if (!document.isObject()) {
        throw SyncFormatError(QStringLiteral("Wiadomość nie jest obiektem JSON."));
    }
    // From here on the data is the program's own JsonValue, which the wire readers work on; Qt's
    // JSON types go no further.
    return JsonValue::fromQt(document.object()).toObject();
}

}  // namespace wire

// ---- Version and pairing ----

ProtocolVersionCheck checkProtocolVersion(qint64 version)
{
    // The message tells the user which device to update. With our version at 1, a peer sending 0
    // is too old and one sending 2 is newer.
    if (version < kSyncProtocolVersion) {
        return {false, QStringLiteral("Aplikacja na drugim urządzeniu jest za stara. Zaktualizuj "
                                      "ją i spróbuj ponownie.")};
    }
    if (version > kSyncProtocolVersion) {
        return {false, QStringLiteral("Aplikacja na drugim urządzeniu jest nowsza. Zaktualizuj "
                                      "aplikację na tym urządzeniu i spróbuj ponownie.")};
    }
    // The defaults of the struct mean compatible with an empty reason.
    return {};
}

QString generatePairingToken()
{
    // 24 bytes are 192 bits, which is 32 base64 characters of 6 bits each. The url alphabet uses
    // "-" and "_" in place of "+" and "/".
    const QByteArray random = secureRandomBytes(24);
    return QString::fromLatin1(
        random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

PairingSession PairingSession::create(const QString& computerName, const QString& host,
                                      const DateTime& now, int port)
{
    PairingSession session;
    session.host = host;
    session.port = port;
    session.token = generatePairingToken();
    session.computerName = computerName;
    // With kValiditySeconds at 300, a session created at 09:41:07 expires at 09:46:07.
    session.expiresAt = now.toUtc().addSecs(kValiditySeconds);
    return session;
}

JsonValue PairingSession::toQrJson() const
{
    // The one-letter keys are the format read by whoever scans the code, so renaming one breaks
    // pairing. The format number "v" is separate from kSyncProtocolVersion.
    return JsonValue::Object{
        {QStringLiteral("v"), formatVersion}, {QStringLiteral("h"), host},
        {QStringLiteral("p"), port},          {QStringLiteral("t"), token},
        {QStringLiteral("n"), computerName},  {QStringLiteral("e"), toIsoUtc(expiresAt)},
    };
}

QString PairingSession::qrText() const
{
    return QString::fromUtf8(writeJson(toQrJson()));
}

bool PairingSession::isExpired(const DateTime& now) const
{
    // Written as "not before" so that the exact moment of expiry already counts as expired.
    return !now.isBefore(expiresAt);
}

// ---- Manifest, plan, results ----

JsonValue ManifestEntry::toJson() const
{
    JsonValue::Object json{
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), store::enumName(type)},
        {QStringLiteral("version"), version},
        {QStringLiteral("updatedAt"), toIsoUtc(updatedAt)},
    };
    // Values that are not set are left out instead of being written as null; fromJson reads both
    // forms as empty.
    if (contentHash) {
        json.emplace_back(QStringLiteral("contentHash"), *contentHash);
    }
    if (byteSize) {
        json.emplace_back(QStringLiteral("byteSize"), *byteSize);
    }
    return json;
}

ManifestEntry ManifestEntry::fromJson(const JsonValue& json)
{
    if (!json.isObject()) {
        throw SyncFormatError(QStringLiteral("Wpis manifestu nie jest obiektem."));
    }
    const JsonValue::Object& object = json.toObject();
    ManifestEntry entry;
    entry.id = wire::requiredText(object, u"id");
    // An unknown kind throws, so an entry is never left with the struct's default type, client.
    entry.type = entityTypeFromName(wire::requiredText(object, u"type"));
    entry.version = wire::requiredWhole(object, u"version");
    entry.updatedAt = wire::requiredTime(object, u"updatedAt");
    entry.contentHash = wire::optionalText(object, u"contentHash");
    entry.byteSize = wire::optionalWhole(object, u"byteSize");
    return entry;
}

JsonValue SyncManifest::toJson() const
{
    JsonValue::Array list;
    list.reserve(entries.size());
    for (const ManifestEntry& entry : entries) {
        list.push_back(entry.toJson());
    }
    return JsonValue::Object{
        {QStringLiteral("protocolVersion"), protocolVersion},
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("entries"), std::move(list)},
    };
}

SyncManifest SyncManifest::fromJson(const JsonValue& json)
{
    if (!json.isObject()) {
        throw SyncFormatError(QStringLiteral("Manifest nie jest obiektem."));
    }
    const JsonValue::Object& object = json.toObject();
    SyncManifest manifest;
    // Only read here, not judged. computePlan compares it with our version, so a mismatch becomes
    // a rejected plan with a reason instead of an exception.
    manifest.protocolVersion = wire::requiredWhole(object, u"protocolVersion");
    manifest.deviceId = wire::requiredText(object, u"deviceId");
    const JsonValue* entries = findKey(object, u"entries");
    if (!entries || entries->kind() != JsonValue::Kind::array) {
        throw SyncFormatError(QStringLiteral("Pole entries: oczekiwano tablicy."));
    }
    // One bad entry throws and discards the whole manifest. Order and repeated ids are kept as
    // received.
    for (const JsonValue& entry : entries->toArray()) {
        manifest.entries.push_back(ManifestEntry::fromJson(entry));
    }
    return manifest;
}

SyncManifest SyncManifest::fromBytes(const QByteArray& utf8)
{
    return fromJson(JsonValue(wire::parseObject(utf8)));
}

namespace {
JsonValue textArray(const std::vector<QString>& texts)
{
    JsonValue::Array list;
    list.reserve(texts.size());
    for (const QString& text : texts) {
        list.emplace_back(text);
    }
    return list;
}
}  // namespace

JsonValue SyncPlan::toJson() const
{
    JsonValue::Object json{
        {QStringLiteral("requestedIds"), textArray(requestedIds)},
        {QStringLiteral("skippedIds"), textArray(skippedIds)},
    };
    // computePlan sets the reason only for a plan whose two id lists are empty.
    if (rejectionReason) {
        json.emplace_back(QStringLiteral("rejectionReason"), *rejectionReason);
    }
    return json;
}

JsonValue SyncItemResult::toJson() const
{
    JsonValue::Object json{
        {QStringLiteral("id"), id},
        {QStringLiteral("accepted"), accepted},
    };
    if (failureReason) {
        json.emplace_back(QStringLiteral("failureReason"), *failureReason);
    }
    return json;
}

}  // namespace welmora::sync
