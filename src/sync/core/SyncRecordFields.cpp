/*
 * Maps stored records to the JSON fields the phone sync exchanges, and received fields back to
 * rows ready for storing. Outgoing records pass through the fieldsOf overloads, which share one
 * block of common fields; seals are the exception and list their own. Incoming items are read
 * through ReceivedRecord, which checks the common values before the table's own fields, and seals
 * through sealOf. A missing required field or unknown enum name throws before any row is returned,
 * and nothing here touches the database. The key texts appear once in the writing and once in the
 * reading code, so both must change together.
 */
#include "sync/core/SyncRecordFields.h"

#include "store/records/DateTime.h"

namespace welmora::sync {

QString normalisedPhotoExtension(const QString& extension)
{
    // Accepts the extension with or without its point, so "JPG" and ".jpg" both end as ".jpg".
    QString normal =
        extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
    normal = normal.toLower();
    static const QStringList allowed{QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                     QStringLiteral(".png"), QStringLiteral(".webp"),
                                     QStringLiteral(".heic")};
    // Anything outside the list falls back instead of failing: ".gif" gives ".jpg", and so does
    // empty input, which has become a lone "." by now. Only the name is decided here; the image
    // bytes are not converted.
    return allowed.contains(normal) ? normal : QStringLiteral(".jpg");
}

QString fileExtensionOf(const QString& path)
{
    // Both separators are looked for, so Windows and Unix paths work on either system. When
    // neither occurs, lastIndexOf gives -1 twice, and -1 + 1 = 0 keeps the whole text as the name.
    const QString name = path.mid(
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    // Searching the last component only keeps points in folder names out: "a.b/photo" has no
    // extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A point at position 0 marks a hidden file, not an extension, so ".jpg" alone gives an empty
    // result. Letter case is kept: "x.HEIC" gives ".HEIC".
    return dot > 0 ? name.mid(dot) : QString();
}

}  // namespace welmora::sync

namespace welmora::sync::wire {

using namespace store;

namespace {

// Stands in for the device id when a received record carries none, so that the stored row still
// has a value.
const QString kRemoteDevice = QStringLiteral("zdalne");

// An empty value is sent as an explicit null with its key present. The optional readers treat that
// the same as a missing key.
JsonValue wholeOrNull(const std::optional<qint64>& value)
{
    return value ? JsonValue(*value) : JsonValue();
}

// Works for any record type with these four getters. ProtocolSeal is not passed through here; its
// overload writes a timestamp instead of the created and updated times.
template <class R>
JsonValue::Object commonFields(const R& row)
{
    return {
        {QStringLiteral("createdAt"), toIsoUtc(row.createdAt())},
        {QStringLiteral("updatedAt"), toIsoUtc(row.updatedAt())},
        {QStringLiteral("deviceId"), row.deviceId()},
        {QStringLiteral("isDeleted"), row.isDeleted()},
    };
}

// Appends without looking for an existing key, so each key must be added once, and the order of
// the calls is the order in the message.
void add(JsonValue::Object& fields, const char* key, JsonValue value)
{
    fields.emplace_back(QString::fromLatin1(key), std::move(value));
}

}  // namespace

JsonValue::Object fieldsOf(const Client& c)
{
    JsonValue::Object f = commonFields(c);
    add(f, "fullName", c.fullName());
    add(f, "phone", c.phone());
    add(f, "email", c.email());
    add(f, "idDocumentNumber", c.idDocumentNumber());
    add(f, "notes", c.notes());
    return f;
}

JsonValue::Object fieldsOf(const Vehicle& v)
{
    JsonValue::Object f = commonFields(v);
    add(f, "registrationNumber", v.registrationNumber());
    add(f, "make", v.make());
    add(f, "model", v.model());
    add(f, "vin", v.vin());
    add(f, "productionYear", wholeOrNull(v.productionYear()));
    add(f, "notes", v.notes());
    return f;
}

// The path of the signature image is not among the fields. The image travels as an item of its
// own, built in SyncRepository::exportSignature.
JsonValue::Object fieldsOf(const Protocol& p)
{
    JsonValue::Object f = commonFields(p);
    add(f, "vehicleId", p.vehicleId());
    add(f, "clientId", p.clientId());
    add(f, "kind", enumName(p.kind()));
    add(f, "status", enumName(p.status()));
    add(f, "documentNumber", p.documentNumber());
    add(f, "relatedProtocolId", p.relatedProtocolId());
    add(f, "mileageKm", wholeOrNull(p.mileageKm()));
    add(f, "fuelLevel", p.fuelLevel());
    add(f, "equipmentNotes", p.equipmentNotes());
    add(f, "damageNotes", p.damageNotes());
    add(f, "expectedReturnAt", toIsoUtc(p.expectedReturnAt()));
    add(f, "finalizedAt", toIsoUtc(p.finalizedAt()));
    return f;
}

JsonValue::Object fieldsOf(const Photo& p)
{
    JsonValue::Object f = commonFields(p);
    add(f, "protocolId", p.protocolId());
    add(f, "sha256Hash", p.sha256Hash());
    add(f, "angle", enumName(p.angle()));
    add(f, "source", enumName(p.source()));
    add(f, "originalExifTimestamp", toIsoUtc(p.originalExifTimestamp()));
    add(f, "appTimestamp", toIsoUtc(p.appTimestamp()));
    // Only the extension leaves this device, never the local path, which would mean nothing on the
    // other side.
    add(f, "extension", fileExtensionOf(p.filePath()));
    return f;
}

JsonValue::Object fieldsOf(const Amendment& a)
{
    JsonValue::Object f = commonFields(a);
    add(f, "originalProtocolId", a.originalProtocolId());
    add(f, "reason", a.reason());
    add(f, "changedByName", a.changedByName());
    add(f, "changesDescription", a.changesDescription());
    return f;
}

JsonValue::Object fieldsOf(const DamageMarker& m)
{
    JsonValue::Object f = commonFields(m);
    add(f, "protocolId", m.protocolId());
    add(f, "view", enumName(m.view()));
    add(f, "kind", enumName(m.kind()));
    add(f, "x", m.x());
    add(f, "y", m.y());
    add(f, "note", m.note());
    return f;
}

// Starts from an empty object, without the common fields: id, version and time are set on the item
// by SyncRepository::exportItem, and the device id is added last.
JsonValue::Object fieldsOf(const ProtocolSeal& s)
{
    JsonValue::Object f;
    add(f, "protocolId", s.protocolId());
    add(f, "sequence", s.sequence());
    add(f, "kind", enumName(s.kind()));
    add(f, "amendmentId", s.amendmentId());
    add(f, "prevHash", s.prevHash());
    add(f, "payloadHash", s.payloadHash());
    add(f, "nodeHash", s.nodeHash());
    add(f, "signature", s.signature());
    add(f, "devicePublicKey", s.devicePublicKey());
    add(f, "timestamp", toIsoUtc(s.timestamp()));
    add(f, "deviceId", s.deviceId());
    return f;
}

CommonValues commonValues(const JsonValue::Object& fields)
{
    // Braced initialisation runs from left to right, so a bad createdAt is reported before a bad
    // updatedAt. Both times are required, while a missing isDeleted means the record is not
    // deleted.
    return CommonValues{
        wire::requiredTime(fields, u"createdAt"),
        wire::requiredTime(fields, u"updatedAt"),
        wire::optionalText(fields, u"deviceId").value_or(kRemoteDevice),
        wire::optionalBool(fields, u"isDeleted").value_or(false),
    };
}

ClientsCompanion clientRow(const SyncItem& item)
{
    // Constructing this already reads the common values, so a bad time throws before any client
    // field is looked at. It only refers to the item, which must outlive it.
    const ReceivedRecord in(item);
    auto row = in.insert<ClientsCompanion>(wire::requiredText(in.f, u"fullName"));
    // Each optional field is set even when it is absent, so the row states an empty value
    // explicitly.
    row.setPhone(wire::optionalText(in.f, u"phone"))
        .setEmail(wire::optionalText(in.f, u"email"))
        .setIdDocumentNumber(wire::optionalText(in.f, u"idDocumentNumber"))
        .setNotes(wire::optionalText(in.f, u"notes"));
    return row;
}

VehiclesCompanion vehicleRow(const SyncItem& item)
{
    const ReceivedRecord in(item);
    auto row = in.insert<VehiclesCompanion>(wire::requiredText(in.f, u"registrationNumber"));
    row.setMake(wire::optionalText(in.f, u"make"))
        .setModel(wire::optionalText(in.f, u"model"))
        .setVin(wire::optionalText(in.f, u"vin"))
        .setProductionYear(wire::optionalWhole(in.f, u"productionYear"))
        .setNotes(wire::optionalText(in.f, u"notes"));
    return row;
}

ProtocolsCompanion protocolRow(const SyncItem& item)
{
    const ReceivedRecord in(item);
    // The arguments follow the parameter order of ProtocolsCompanion::insert after the id and the
    // two times. Three of them are plain strings, so the compiler would not notice a swap.
    auto row = in.insert<ProtocolsCompanion>(
        wire::requiredText(in.f, u"vehicleId"), wire::requiredText(in.f, u"clientId"),
        requiredEnum<ProtocolKind>(in.f, u"kind"), wire::requiredText(in.f, u"documentNumber"));
    // The status is set through a setter but is still required: a protocol without one is refused,
    // not given a default.
    row.setStatus(requiredEnum<ProtocolStatus>(in.f, u"status"))
        .setRelatedProtocolId(wire::optionalText(in.f, u"relatedProtocolId"))
        .setMileageKm(wire::optionalWhole(in.f, u"mileageKm"))
        .setFuelLevel(wire::optionalText(in.f, u"fuelLevel"))
        .setEquipmentNotes(wire::optionalText(in.f, u"equipmentNotes"))
        .setExpectedReturnAt(wire::optionalTime(in.f, u"expectedReturnAt"))
        .setDamageNotes(wire::optionalText(in.f, u"damageNotes"))
        .setFinalizedAt(wire::optionalTime(in.f, u"finalizedAt"));
    return row;
}

AmendmentsCompanion amendmentRow(const SyncItem& item)
{
    const ReceivedRecord in(item);
    // All the amendment's own fields are required, so there is nothing optional to set afterwards.
    return in.insert<AmendmentsCompanion>(wire::requiredText(in.f, u"originalProtocolId"),
                                          wire::requiredText(in.f, u"reason"),
                                          wire::requiredText(in.f, u"changedByName"),
                                          wire::requiredText(in.f, u"changesDescription"));
}

DamageMarkersCompanion markerRow(const SyncItem& item)
{
    const ReceivedRecord in(item);
    auto row = in.insert<DamageMarkersCompanion>(
        wire::requiredText(in.f, u"protocolId"), requiredEnum<DamageView>(in.f, u"view"),
        requiredEnum<DamageKind>(in.f, u"kind"), wire::requiredReal(in.f, u"x"),
        wire::requiredReal(in.f, u"y"));
    row.setNote(wire::optionalText(in.f, u"note"));
    return row;
}

ReceivedSeal sealOf(const SyncItem& item)
{
    const JsonValue::Object& f = item.fields;
    // The table keeps whole seconds; the seal is judged as it will be stored.
    const DateTime timestamp =
        DateTime::fromSecsSinceEpoch(wire::requiredTime(f, u"timestamp").secsSinceEpoch(), true);
    // The item's version and updatedAt are not carried over, since a seal has neither. The hashes
    // and the signature are only read as text here; this function does not verify them.
    return ReceivedSeal{
        item.id,
        wire::requiredText(f, u"protocolId"),
        wire::requiredWhole(f, u"sequence"),
        requiredEnum<SealKind>(f, u"kind"),
        wire::optionalText(f, u"amendmentId"),
        wire::requiredText(f, u"prevHash"),
        wire::requiredText(f, u"payloadHash"),
        wire::requiredText(f, u"nodeHash"),
        wire::requiredText(f, u"signature"),
        wire::requiredText(f, u"devicePublicKey"),
        timestamp,
        wire::optionalText(f, u"deviceId").value_or(kRemoteDevice),
    };
}

}  // namespace welmora::sync::wire
