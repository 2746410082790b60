#pragma once

#include "store/records/DateTime.h"
#include "store/records/Enums.h"
#include "sync/core/JsonValue.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace welmora::sync {

using store::SyncEntityType;

// One transferred record with its fields and, for photos and signatures, the
// image bytes.
struct SyncItem {
    QString id;
    SyncEntityType type = SyncEntityType::client;
    qint64 version = 0;
    store::DateTime updatedAt;
    JsonValue::Object fields;
    QByteArray payload;
    // The payload's hash once computed (parseSyncItem sets it), so that a
    // photo of several megabytes is hashed once on its way in.
    std::optional<QString> knownContentHash;
    // A file that already holds the payload (an upload written out while it
    // arrived); the import moves it into place. Durable once
    // stagedPayloadDurable completes with true; with false it is gone.
    std::optional<QString> stagedPayloadFile;
    std::optional<QFuture<bool>> stagedPayloadDurable;

    // SHA-256 of the payload in lower-case hex; none for an empty payload.
    std::optional<QString> contentHash() const;
    JsonValue metaJson() const;
    // The meta JSON in base64url with padding: the x-sync-meta header.
    QString encodedMeta() const;
};

// Reads an uploaded item from its decrypted body and its x-sync-meta text.
// SyncRejection for unreadable meta and checksum failures, SyncFormatError
// for a meta of the wrong shape.
SyncItem parseSyncItem(const QByteArray& payload, const QString& metaText);
// The same with the payload's SHA-256 already known (hashed as it arrived).
// parseSyncItemMeta reads the meta alone, without a payload or its checksum.
SyncItem parseSyncItem(const QByteArray& payload, const QString& metaText,
                       std::optional<QString> payloadHash);
SyncItem parseSyncItemMeta(const QString& metaText);
// The range checks of a received item; SyncRejection naming the item.
void validateSyncItem(const SyncItem& item);

}  // namespace welmora::sync
