#pragma once

#include "store/records/Companions.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"
#include "sync/core/JsonValue.h"
#include "sync/core/SyncErrors.h"
#include "sync/core/SyncMessages.h"

#include <QString>

#include <optional>
#include <utility>

namespace welmora::sync {

// The photo file extension to store: with a leading point, in lower case,
// one of .jpg .jpeg .png .webp .heic, else ".jpg".
QString normalisedPhotoExtension(const QString& extension);
// The extension of a stored file path: its last component from its last
// point on, or empty when there is none or only a leading one.
QString fileExtensionOf(const QString& path);

}  // namespace welmora::sync

// The records' fields as the phone sync sends and receives them: each table's
// fields in the order of the wire format, and the rows to store read back
// from received fields.
namespace welmora::sync::wire {

// ---- Fields sent, in the order of the wire format ----

JsonValue::Object fieldsOf(const store::Client& c);
JsonValue::Object fieldsOf(const store::Vehicle& v);
JsonValue::Object fieldsOf(const store::Protocol& p);
JsonValue::Object fieldsOf(const store::Photo& p);
JsonValue::Object fieldsOf(const store::Amendment& a);
JsonValue::Object fieldsOf(const store::DamageMarker& m);
JsonValue::Object fieldsOf(const store::ProtocolSeal& s);

template <class R>
SyncItem recordItem(const R& row, SyncEntityType type)
{
    return SyncItem{row.id(), type, row.version(), row.updatedAt().toUtc(), fieldsOf(row), {}};
}

template <class R>
ManifestEntry recordEntry(const R& row, SyncEntityType type)
{
    return ManifestEntry{row.id(),     type,        row.version(), row.updatedAt().toUtc(),
                         std::nullopt, std::nullopt};
}

// ---- Fields received ----

template <store::Enumeration E>
E requiredEnum(const JsonValue::Object& fields, QStringView key)
{
    const QString name = wire::requiredText(fields, key);
    if (auto value = store::enumTryFromName<E>(name)) {
        return *value;
    }
    throw SyncFormatError(QStringLiteral("Pole %1: nieznana wartość %2").arg(key.toString(), name));
}

template <store::Enumeration E>
E optionalEnum(const JsonValue::Object& fields, QStringView key, E fallback)
{
    const std::optional<QString> name = wire::optionalText(fields, key);
    if (!name) {
        return fallback;
    }
    if (auto value = store::enumTryFromName<E>(*name)) {
        return *value;
    }
    throw SyncFormatError(
        QStringLiteral("Pole %1: nieznana wartość %2").arg(key.toString(), *name));
}

struct CommonValues {
    store::DateTime createdAt;
    store::DateTime updatedAt;
    QString deviceId;
    bool isDeleted;
};

// The values every received record has; a missing device id reads "zdalne".
CommonValues commonValues(const JsonValue::Object& fields);

// A record received from the phone, read in the same order for every table:
// first the values common to all of them, then those the table requires,
// then the optional ones.
struct ReceivedRecord {
    const SyncItem& item;
    const JsonValue::Object& f;
    const CommonValues common;

    explicit ReceivedRecord(const SyncItem& received)
        : item(received), f(received.fields), common(commonValues(received.fields))
    {
    }

    // A row of companion C with the id, the two times and `required`, and
    // the item's version and the common values.
    template <class C, class... Required>
    C insert(Required&&... required) const
    {
        C row = C::insert(item.id, common.createdAt, common.updatedAt,
                          std::forward<Required>(required)...);
        row.setVersion(item.version).setDeviceId(common.deviceId).setIsDeleted(common.isDeleted);
        return row;
    }
};

store::ClientsCompanion clientRow(const SyncItem& item);
store::VehiclesCompanion vehicleRow(const SyncItem& item);
store::ProtocolsCompanion protocolRow(const SyncItem& item);
store::AmendmentsCompanion amendmentRow(const SyncItem& item);
store::DamageMarkersCompanion markerRow(const SyncItem& item);

// A received seal as it will be stored.
struct ReceivedSeal {
    QString id;
    QString protocolId;
    qint64 sequence;
    store::SealKind kind;
    std::optional<QString> amendmentId;
    QString prevHash;
    QString payloadHash;
    QString nodeHash;
    QString signature;
    QString devicePublicKey;
    store::DateTime timestamp;
    QString deviceId;

    store::ProtocolSealsCompanion row() const
    {
        auto values = store::ProtocolSealsCompanion::insert(id, protocolId, sequence, kind,
                                                            prevHash, payloadHash, nodeHash,
                                                            signature, devicePublicKey, timestamp);
        values.setAmendmentId(amendmentId).setDeviceId(deviceId);
        return values;
    }
};

ReceivedSeal sealOf(const SyncItem& item);

}  // namespace welmora::sync::wire
