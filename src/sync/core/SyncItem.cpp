/*
 * Turns a SyncItem into its meta text and back, and checks what was received. Outgoing, metaJson
 * collects the record and encodedMeta packs it as base64url. Incoming, decodeMeta undoes the
 * packing, itemOfMeta fills the record, and parseSyncItem adds the payload and compares its hash
 * with the announced one. Range checks are a separate step, validateSyncItem, which the parsing
 * functions do not call.
 */
#include "sync/core/SyncItem.h"

#include "sync/core/SessionCipher.h"
#include "sync/core/SyncErrors.h"
#include "sync/core/SyncMessages.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>

#include <cmath>

namespace welmora::sync {

// An empty payload wins over a stored hash. Without a stored one the payload is hashed anew on
// each call, as this const method keeps no result.
std::optional<QString> SyncItem::contentHash() const
{
    if (payload.isEmpty()) {
        return std::nullopt;
    }
    if (knownContentHash) {
        return knownContentHash;
    }
    return sha256Hex(payload);
}

JsonValue SyncItem::metaJson() const
{
    JsonValue::Object json{
        {QStringLiteral("id"), id},           {QStringLiteral("type"), store::enumName(type)},
        {QStringLiteral("version"), version}, {QStringLiteral("updatedAt"), toIsoUtc(updatedAt)},
        {QStringLiteral("fields"), fields},
    };
    // The key is left out for an empty payload. With a payload it has to be there, or
    // parseSyncItem refuses the item.
    if (const auto hash = contentHash()) {
        json.emplace_back(QStringLiteral("contentHash"), *hash);
    }
    json.emplace_back(QStringLiteral("byteSize"), qint64(payload.size()));
    return json;
}

QString SyncItem::encodedMeta() const
{
    return QString::fromLatin1(writeJson(metaJson()).toBase64(QByteArray::Base64UrlEncoding));
}

namespace {

const QString kUnreadableMeta = QStringLiteral("Nieczytelne metadane pozycji: ");

// Bad base64url, UTF-8 or JSON syntax is a SyncRejection; valid JSON that is not an object, such
// as an array, is a SyncFormatError.
JsonValue::Object decodeMeta(const QString& metaText)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        metaText.toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    bool latin1 = true;
    // Looks at the original text, since toLatin1 cannot carry every character over. Despite the
    // flag's name, only code units below 0x80 pass.
    for (const QChar c : metaText) {
        latin1 = latin1 && c.unicode() < 0x80;
    }
    if (!decoded || !latin1) {
        throw SyncRejection(kUnreadableMeta + QStringLiteral("nieprawidłowe kodowanie base64url"));
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*decoded);
    if (decoder.hasError()) {
        throw SyncRejection(kUnreadableMeta + QStringLiteral("nieprawidłowy ciąg UTF-8"));
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw SyncRejection(kUnreadableMeta + error.errorString());
    }
    if (!document.isObject()) {
        throw SyncFormatError(QStringLiteral("Metadane pozycji nie są obiektem JSON."));
    }
    return JsonValue::fromQt(document.object()).toObject();
}

}  // namespace

SyncItem parseSyncItem(const QByteArray& payload, const QString& metaText)
{
    return parseSyncItem(payload, metaText,
                         payload.isEmpty() ? std::nullopt : std::optional(sha256Hex(payload)));
}

namespace {

SyncItem itemOfMeta(const JsonValue::Object& meta)
{
    SyncItem item;
    item.id = wire::requiredText(meta, u"id");
    item.type = entityTypeFromName(wire::requiredText(meta, u"type"));
    item.version = wire::requiredWhole(meta, u"version");
    item.updatedAt = wire::requiredTime(meta, u"updatedAt");
    // Missing or null fields leave the item's fields empty; any other value that is not an object
    // is an error.
    if (const JsonValue* fields = findKey(meta, u"fields"); fields && !fields->isNull()) {
        if (!fields->isObject()) {
            throw SyncFormatError(QStringLiteral("Pole fields: oczekiwano obiektu."));
        }
        item.fields = fields->toObject();
    }
    return item;
}

}  // namespace

SyncItem parseSyncItemMeta(const QString& metaText)
{
    return itemOfMeta(decodeMeta(metaText));
}

SyncItem parseSyncItem(const QByteArray& payload, const QString& metaText,
                       std::optional<QString> payloadHash)
{
    const JsonValue::Object meta = decodeMeta(metaText);
    SyncItem item = itemOfMeta(meta);
    item.payload = payload;
    // The given hash is not recomputed: contentHash returns it for the comparison below. Without
    // one, contentHash hashes the payload itself.
    item.knownContentHash = payload.isEmpty() ? std::nullopt : std::move(payloadHash);

    const std::optional<QString> announced = wire::optionalText(meta, u"contentHash");
    if (announced) {
        // The comparison is case-sensitive, so the announced hash must be lower-case hex. A hash
        // announced for an empty payload is refused too, because contentHash then has no value.
        if (announced != item.contentHash()) {
            throw SyncRejection(
                QStringLiteral("Plik uszkodzony w transferze — niezgodna suma kontrolna."));
        }
    } else if (!payload.isEmpty()) {
        throw SyncRejection(
            QStringLiteral("Pozycja ma zawartość, ale nie zapowiedziała sumy kontrolnej."));
    }
    return item;
}

namespace {

[[noreturn]] void refuseItem(const SyncItem& item, const QString& reason)
{
    // Both values go into one arg call, so a "%2" inside the id is not taken for a placeholder.
    throw SyncRejection(QStringLiteral("Odrzucono pozycję %1: %2.").arg(item.id, reason));
}

// Accepts a fraction from 0 to 1 with both ends included; 1.01, NaN, a text or a missing key
// (null) fails.
bool withinDrawing(const JsonValue* value)
{
    if (!value || !value->isNumber()) {
        return false;
    }
    const double number = value->toDouble();
    return std::isfinite(number) && number >= 0.0 && number <= 1.0;
}

}  // namespace

void validateSyncItem(const SyncItem& item)
{
    // Both ends are allowed: 1 and 1000000 pass, 0 and 1000001 do not.
    if (item.version < 1 || item.version > 1'000'000) {
        refuseItem(item, QStringLiteral("numer wersji poza dopuszczalnym zakresem"));
    }
    if (item.type == SyncEntityType::damageMarker) {
        for (const char* key : {"x", "y"}) {
            if (!withinDrawing(findKey(item.fields, QString::fromLatin1(key)))) {
                refuseItem(item, QStringLiteral("współrzędna %1 znacznika leży poza rysunkiem")
                                     .arg(QLatin1String(key)));
            }
        }
    }
    if (item.type == SyncEntityType::protocolSeal) {
        const JsonValue* sequence = findKey(item.fields, u"sequence");
        // The kind is tested before the number is read. 0 and 3.0 pass; -1, 3.5 and a missing
        // sequence are refused.
        const bool valid = sequence && sequence->isNumber() &&
                           std::isfinite(sequence->toDouble()) && sequence->toDouble() >= 0 &&
                           sequence->toDouble() == std::trunc(sequence->toDouble());
        if (!valid) {
            refuseItem(item,
                       QStringLiteral("pozycja węzła integralności w łańcuchu jest nieprawidłowa"));
        }
    }
}

}  // namespace welmora::sync
