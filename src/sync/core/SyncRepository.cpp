#include "sync/core/SyncRepository.h"

#include "store/files/PathGuards.h"
#include "store/files/StoredPath.h"
#include "store/integrity/Ed25519KeyPair.h"
#include "store/integrity/SealChainService.h"
#include "store/platform/DiskSync.h"
#include "store/platform/FileSync.h"
#include "store/records/Companions.h"
#include "store/records/StoreErrors.h"
#include "store/sql/Background.h"
#include "store/sql/Database.h"
#include "store/sql/RecordQueries.h"
#include "store/sql/RowWriter.h"
#include "sync/core/SessionCipher.h"
#include "sync/core/SyncErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

namespace welmora::sync {

using namespace store;

namespace {

const QString kClosedProtocolMessage = QStringLiteral(
    "Protokół %1 jest zamknięty — jego treści nie można zmienić przez synchronizację. Do "
    "poprawki zamkniętego dokumentu służy korekta.");
const QString kImportedDetails =
    QStringLiteral("Zaimportowano przez synchronizację (utworzono na innym urządzeniu)");
const QString kSignatureBeforeProtocol =
    QStringLiteral("Podpis przyszedł przed protokołem %1 — kolejność manifestu została naruszona.");
const QString kPhotoBeforeProtocol =
    QStringLiteral("Zdjęcie przyszło przed protokołem %1 — kolejność manifestu została naruszona.");
const QString kRemoteDevice = QStringLiteral("zdalne");
const QString kSealHashReason =
    QStringLiteral("skrót węzła integralności nie zgadza się z jego treścią");
const QString kSealSignatureReason =
    QStringLiteral("podpis węzła integralności jest nieprawidłowy");
const QString kSealPlaceReason =
    QStringLiteral("węzeł integralności nie pasuje do łańcucha protokołu");
const QString kWhereId = QStringLiteral("\"id\" = ?");
const QString kStagingSuffix = QString::fromLatin1(ProtocolFileStore::kReceivingSuffix);

template <class R>
QString selectAll()
{
    return QStringLiteral("SELECT * FROM ") + R::table().sqlName;
}

[[noreturn]] void refuseItem(const SyncItem& item, const QString& reason)
{
    throw SyncRejection(QStringLiteral("Odrzucono pozycję %1: %2.").arg(item.id, reason));
}

// ---- Fields sent, in the order of the wire format ----

JsonValue wholeOrNull(const std::optional<qint64>& value)
{
    return value ? JsonValue(*value) : JsonValue();
}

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

void add(JsonValue::Object& fields, const char* key, JsonValue value)
{
    fields.emplace_back(QString::fromLatin1(key), std::move(value));
}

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

template <Enumeration E>
E requiredEnum(const JsonValue::Object& fields, QStringView key)
{
    const QString name = wire::requiredText(fields, key);
    if (auto value = enumTryFromName<E>(name)) {
        return *value;
    }
    throw SyncFormatError(QStringLiteral("Pole %1: nieznana wartość %2").arg(key.toString(), name));
}

template <Enumeration E>
E optionalEnum(const JsonValue::Object& fields, QStringView key, E fallback)
{
    const std::optional<QString> name = wire::optionalText(fields, key);
    if (!name) {
        return fallback;
    }
    if (auto value = enumTryFromName<E>(*name)) {
        return *value;
    }
    throw SyncFormatError(
        QStringLiteral("Pole %1: nieznana wartość %2").arg(key.toString(), *name));
}

struct CommonValues {
    DateTime createdAt;
    DateTime updatedAt;
    QString deviceId;
    bool isDeleted;
};

CommonValues commonValues(const JsonValue::Object& fields)
{
    return CommonValues{
        wire::requiredTime(fields, u"createdAt"),
        wire::requiredTime(fields, u"updatedAt"),
        wire::optionalText(fields, u"deviceId").value_or(kRemoteDevice),
        wire::optionalBool(fields, u"isDeleted").value_or(false),
    };
}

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

ClientsCompanion clientRow(const SyncItem& item)
{
    const ReceivedRecord in(item);
    auto row = in.insert<ClientsCompanion>(wire::requiredText(in.f, u"fullName"));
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
    auto row = in.insert<ProtocolsCompanion>(
        wire::requiredText(in.f, u"vehicleId"), wire::requiredText(in.f, u"clientId"),
        requiredEnum<ProtocolKind>(in.f, u"kind"), wire::requiredText(in.f, u"documentNumber"));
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

// A received seal as it will be stored.
struct ReceivedSeal {
    QString id;
    QString protocolId;
    qint64 sequence;
    SealKind kind;
    std::optional<QString> amendmentId;
    QString prevHash;
    QString payloadHash;
    QString nodeHash;
    QString signature;
    QString devicePublicKey;
    DateTime timestamp;
    QString deviceId;

    ProtocolSealsCompanion row() const
    {
        auto values =
            ProtocolSealsCompanion::insert(id, protocolId, sequence, kind, prevHash, payloadHash,
                                           nodeHash, signature, devicePublicKey, timestamp);
        values.setAmendmentId(amendmentId).setDeviceId(deviceId);
        return values;
    }
};

ReceivedSeal sealOf(const SyncItem& item)
{
    const JsonValue::Object& f = item.fields;
    // The table keeps whole seconds; the seal is judged as it will be stored.
    const DateTime timestamp =
        DateTime::fromSecsSinceEpoch(wire::requiredTime(f, u"timestamp").secsSinceEpoch(), true);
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

// ---- Files ----

std::optional<QByteArray> readStoredFile(const DataDir& dataDir, const QString& storedPath)
{
    return readFileIfExists(resolveStoredPath(dataDir, storedPath));
}

// Renames the durable staging file into place and makes the new name
// durable too: a photo that was answered as stored survives a power cut.
void moveIntoPlace(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    if (!error) {
        error = syncFolderEntries(QFileInfo(to).absolutePath());
    }
    if (error) {
        QFile::remove(from);
        throw FileSystemException(QStringLiteral("Nie udało się zapisać zdjęcia"), to,
                                  QString::fromStdString(error.message()));
    }
}

}  // namespace

QString normalisedPhotoExtension(const QString& extension)
{
    QString normal =
        extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
    normal = normal.toLower();
    static const QStringList allowed{QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                     QStringLiteral(".png"), QStringLiteral(".webp"),
                                     QStringLiteral(".heic")};
    return allowed.contains(normal) ? normal : QStringLiteral(".jpg");
}

QString fileExtensionOf(const QString& path)
{
    const QString name = path.mid(
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

SyncPlan computePlan(const LocalIndex& local, const SyncManifest& phone,
                     const QSet<QString>& refusedIds)
{
    SyncPlan plan;
    const ProtocolVersionCheck check = checkProtocolVersion(phone.protocolVersion);
    if (!check.compatible) {
        plan.rejectionReason = check.reason;
        return plan;
    }
    for (const ManifestEntry& entry : phone.entries) {
        bool wanted = false;
        const auto it = local.constFind(entry.id);
        if (refusedIds.contains(entry.id)) {
            wanted = false;
        } else if (it == local.constEnd()) {
            wanted = true;
        } else if (!entry.contentHash) {
            wanted = it->version < entry.version;
        } else {
            wanted = entry.contentHash != it->contentHash;
        }
        (wanted ? plan.requestedIds : plan.skippedIds).push_back(entry.id);
    }
    return plan;
}

SyncRepository::SyncRepository(Database& db, ProtocolFileStore files, const Clock& clock)
    : db_(db), files_(std::move(files)), audit_(db, clock)
{
}

// ---- Manifest and export ----

QCoro::Task<std::vector<ManifestEntry>> SyncRepository::buildManifest()
{
    std::vector<ManifestEntry> entries;

    const SqlRows clientRows = co_await db_.select(selectAll<Client>());
    for (const Client& row : readRows<Client>(clientRows)) {
        entries.push_back(recordEntry(row, SyncEntityType::client));
    }
    const SqlRows vehicleRows = co_await db_.select(selectAll<Vehicle>());
    for (const Vehicle& row : readRows<Vehicle>(vehicleRows)) {
        entries.push_back(recordEntry(row, SyncEntityType::vehicle));
    }
    const SqlRows protocolRows = co_await db_.select(selectAll<Protocol>());
    for (const Protocol& row : readRows<Protocol>(protocolRows)) {
        entries.push_back(recordEntry(row, SyncEntityType::protocol));
        std::optional<ManifestEntry> signature = co_await signatureEntry(row);
        if (signature) {
            entries.push_back(std::move(*signature));
        }
    }
    const SqlRows photoRows = co_await db_.select(selectAll<Photo>());
    for (const Photo& row : readRows<Photo>(photoRows)) {
        ManifestEntry entry = recordEntry(row, SyncEntityType::photo);
        entry.contentHash = row.sha256Hash();
        entries.push_back(std::move(entry));
    }
    const SqlRows amendmentRows = co_await db_.select(selectAll<Amendment>());
    for (const Amendment& row : readRows<Amendment>(amendmentRows)) {
        entries.push_back(recordEntry(row, SyncEntityType::amendment));
    }
    const SqlRows markerRows = co_await db_.select(selectAll<DamageMarker>());
    for (const DamageMarker& row : readRows<DamageMarker>(markerRows)) {
        entries.push_back(recordEntry(row, SyncEntityType::damageMarker));
    }
    const SqlRows sealRows = co_await db_.select(selectAll<ProtocolSeal>());
    for (const ProtocolSeal& row : readRows<ProtocolSeal>(sealRows)) {
        entries.push_back(ManifestEntry{row.id(), SyncEntityType::protocolSeal, 1,
                                        row.timestamp().toUtc(), std::nullopt, std::nullopt});
    }
    co_return entries;
}

QCoro::Task<std::optional<ManifestEntry>> SyncRepository::signatureEntry(Protocol protocol)
{
    if (!protocol.signaturePngPath()) {
        co_return std::nullopt;
    }
    const DataDir dataDir = files_.dataDir();
    const QString path = *protocol.signaturePngPath();
    auto bytesWork = [dataDir, path]() {
        return readStoredFile(dataDir, path);
    };
    const std::optional<QByteArray> bytes = co_await runInBackground(std::move(bytesWork));
    if (!bytes) {
        co_return std::nullopt;
    }
    std::optional<ManifestEntry> entry = ManifestEntry{
        signatureItemId(protocol.id()), SyncEntityType::signature, protocol.version(),
        protocol.updatedAt().toUtc(),   sha256Hex(*bytes),         qint64(bytes->size())};
    co_return entry;
}

QCoro::Task<LocalIndex> SyncRepository::localIndex()
{
    const std::vector<ManifestEntry> entries = co_await buildManifest();
    LocalIndex index;
    index.reserve(static_cast<qsizetype>(entries.size()));
    for (const ManifestEntry& entry : entries) {
        index.insert(entry.id, LocalItemState{entry.version, entry.contentHash});
    }
    co_return index;
}

QCoro::Task<QSet<QString>> SyncRepository::erasedClientIds()
{
    const std::vector<QString> ids = co_await audit_.erasedEntityIds(QStringLiteral("Client"));
    QSet<QString> set(ids.begin(), ids.end());
    co_return set;
}

QCoro::Task<std::optional<SyncItem>> SyncRepository::exportItem(QString id)
{
    const QString suffix = QLatin1String(kSignatureSuffix);
    if (id.size() >= suffix.size() && id.endsWith(suffix)) {
        std::optional<SyncItem> signature = co_await exportSignature(id.chopped(suffix.size()));
        co_return signature;
    }
    std::optional<SyncItem> item;
    const std::optional<Client> client = co_await findById<Client>(id);
    if (client) {
        item = recordItem(*client, SyncEntityType::client);
        co_return item;
    }
    const std::optional<Vehicle> vehicle = co_await findById<Vehicle>(id);
    if (vehicle) {
        item = recordItem(*vehicle, SyncEntityType::vehicle);
        co_return item;
    }
    const std::optional<Protocol> protocol = co_await findById<Protocol>(id);
    if (protocol) {
        item = recordItem(*protocol, SyncEntityType::protocol);
        co_return item;
    }
    const std::optional<Photo> photo = co_await findById<Photo>(id);
    if (photo) {
        const DataDir dataDir = files_.dataDir();
        const QString path = photo->filePath();
        auto bytesWork = [dataDir, path]() {
            return readStoredFile(dataDir, path);
        };
        const std::optional<QByteArray> bytes = co_await runInBackground(std::move(bytesWork));
        if (bytes) {
            item = recordItem(*photo, SyncEntityType::photo);
            item->payload = *bytes;
        }
        co_return item;
    }
    const std::optional<Amendment> amendment = co_await findById<Amendment>(id);
    if (amendment) {
        item = recordItem(*amendment, SyncEntityType::amendment);
        co_return item;
    }
    const std::optional<DamageMarker> marker = co_await findById<DamageMarker>(id);
    if (marker) {
        item = recordItem(*marker, SyncEntityType::damageMarker);
        co_return item;
    }
    const std::optional<ProtocolSeal> seal = co_await findById<ProtocolSeal>(id);
    if (seal) {
        item = SyncItem{
            seal->id(), SyncEntityType::protocolSeal, 1, seal->timestamp().toUtc(), fieldsOf(*seal),
            {}};
    }
    co_return item;
}

QCoro::Task<std::optional<SyncItem>> SyncRepository::exportSignature(QString protocolId)
{
    const std::optional<Protocol> protocol = co_await findById<Protocol>(protocolId);
    if (!protocol || !protocol->signaturePngPath()) {
        co_return std::nullopt;
    }
    const DataDir dataDir = files_.dataDir();
    const QString path = *protocol->signaturePngPath();
    auto bytesWork = [dataDir, path]() {
        return readStoredFile(dataDir, path);
    };
    const std::optional<QByteArray> bytes = co_await runInBackground(std::move(bytesWork));
    if (!bytes) {
        co_return std::nullopt;
    }
    JsonValue::Object fields{{QStringLiteral("protocolId"), protocol->id()}};
    std::optional<SyncItem> item =
        SyncItem{signatureItemId(protocol->id()), SyncEntityType::signature, protocol->version(),
                 protocol->updatedAt().toUtc(),   std::move(fields),         *bytes};
    co_return item;
}

QCoro::Task<std::optional<Protocol>> SyncRepository::findProtocol(std::optional<QString> id)
{
    if (!id) {
        co_return std::nullopt;
    }
    std::optional<Protocol> protocol = co_await findById<Protocol>(*id);
    co_return protocol;
}

// ---- Import ----

QCoro::Task<void> SyncRepository::applyItem(SyncItem item)
{
    SerialGate::Turn turn = co_await applying_.enter();
    co_await applyNow(std::move(item));
}

QCoro::Task<void> SyncRepository::applyNow(SyncItem item)
{
    co_await guardClosedProtocol(item);
    validateSyncItem(item);
    switch (item.type) {
    case SyncEntityType::client: {
        const QSet<QString> erased = co_await erasedClientIds();
        if (erased.contains(item.id)) {
            refuseItem(item, QStringLiteral("dane tego klienta usunięto na jego żądanie i nie są "
                                            "przyjmowane ponownie"));
        }
        co_await upsertRow(db_, clientRow(item));
        break;
    }
    case SyncEntityType::vehicle:
        co_await upsertRow(db_, vehicleRow(item));
        break;
    case SyncEntityType::protocol:
        co_await applyProtocol(item);
        break;
    case SyncEntityType::signature:
        co_await applySignature(item);
        break;
    case SyncEntityType::photo:
        co_await applyPhoto(item);
        break;
    case SyncEntityType::amendment:
        co_await upsertRow(db_, amendmentRow(item));
        break;
    case SyncEntityType::damageMarker:
        co_await upsertRow(db_, markerRow(item));
        break;
    case SyncEntityType::protocolSeal:
        co_await applySeal(item);
        break;
    }
}

QCoro::Task<void> SyncRepository::guardClosedProtocol(const SyncItem& item)
{
    // Every protocol the item would change: the one it names, and for a row
    // stored here already, the one that row belongs to (a photo or marker
    // that names a draft must not rewrite a row of a closed protocol).
    std::vector<QString> touched;
    const auto add = [&touched](std::optional<QString> id) {
        if (id && std::find(touched.begin(), touched.end(), *id) == touched.end()) {
            touched.push_back(*id);
        }
    };
    const auto named = [&item]() -> std::optional<QString> {
        const JsonValue* value = findKey(item.fields, u"protocolId");
        return value && value->isText() ? std::optional(value->toText()) : std::nullopt;
    };
    switch (item.type) {
    case SyncEntityType::protocol:
        add(item.id);
        break;
    case SyncEntityType::signature: {
        const QString suffix = QLatin1String(kSignatureSuffix);
        // One whose fields name another protocol is refused as such later.
        add(item.id.endsWith(suffix) ? item.id.chopped(suffix.size()) : item.id);
        break;
    }
    case SyncEntityType::photo: {
        add(named());
        const std::optional<Photo> row = co_await findById<Photo>(item.id);
        add(row ? std::optional(row->protocolId()) : std::nullopt);
        break;
    }
    case SyncEntityType::damageMarker: {
        add(named());
        const std::optional<DamageMarker> row = co_await findById<DamageMarker>(item.id);
        add(row ? std::optional(row->protocolId()) : std::nullopt);
        break;
    }
    case SyncEntityType::amendment: {
        // A new amendment is how a closed protocol is corrected; a stored one
        // cannot be rewritten.
        const std::optional<Amendment> row = co_await findById<Amendment>(item.id);
        add(row ? std::optional(row->originalProtocolId()) : std::nullopt);
        break;
    }
    case SyncEntityType::protocolSeal: {
        // Likewise a new seal of a closed protocol is its chain going on.
        const std::optional<ProtocolSeal> row = co_await findById<ProtocolSeal>(item.id);
        add(row ? std::optional(row->protocolId()) : std::nullopt);
        break;
    }
    case SyncEntityType::client:
    case SyncEntityType::vehicle:
        co_return;
    }
    for (const QString& id : touched) {
        const std::optional<Protocol> protocol = co_await findProtocol(id);
        if (protocol && protocol->status() == ProtocolStatus::finalized) {
            throw SyncRejection(kClosedProtocolMessage.arg(protocol->documentNumber()));
        }
    }
}

namespace {

// Stores a protocol and, when it is new here, its audit entry in one transaction.
QCoro::Task<void> storeProtocol(Transaction& tx, AuditLog* audit, ProtocolsCompanion row,
                                QString id, bool isNew)
{
    co_await upsertRow(tx, row);
    if (isNew) {
        co_await audit->record(tx, AuditAction::created, QStringLiteral("Protocol"), id,
                               kImportedDetails);
    }
}

}  // namespace

QCoro::Task<void> SyncRepository::applyProtocol(const SyncItem& item)
{
    ProtocolsCompanion row = protocolRow(item);
    const std::optional<Protocol> before = co_await findById<Protocol>(item.id);
    AuditLog* audit = &audit_;
    const QString id = item.id;
    const bool isNew = !before.has_value();
    auto body = [audit, row, id, isNew](Transaction& tx) {
        return storeProtocol(tx, audit, row, id, isNew);
    };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<void> SyncRepository::applyPhoto(const SyncItem& item)
{
    const ReceivedRecord in(item);
    const JsonValue::Object& f = in.f;
    const QString protocolId = wire::requiredText(f, u"protocolId");
    const PhotoAngle angle = optionalEnum(f, u"angle", PhotoAngle::other);
    const PhotoSource source = optionalEnum(f, u"source", PhotoSource::imported);
    const std::optional<DateTime> exif = wire::optionalTime(f, u"originalExifTimestamp");
    const DateTime appTimestamp = wire::requiredTime(f, u"appTimestamp");
    const std::optional<QString> extension = wire::optionalText(f, u"extension");
    const std::optional<QString> hash = item.contentHash();
    if (!hash) {
        throw SyncFormatError(QStringLiteral("Zdjęcie %1 przyszło bez zawartości.").arg(item.id));
    }
    // The protocol must be here before anything is written for it.
    const std::optional<Protocol> protocol = co_await findById<Protocol>(protocolId);
    if (!protocol) {
        throw SyncFormatError(kPhotoBeforeProtocol.arg(protocolId));
    }

    QString fileExtension = QStringLiteral(".jpg");
    if (extension && !extension->isEmpty()) {
        fileExtension = *extension;
    }
    StagedPhotoFile file =
        co_await saveSyncedPhoto(item.payload, fileExtension, item.id, protocolId,
                                 in.common.createdAt, item.stagedPayloadFile);
    if (item.stagedPayloadDurable && file.stagingPath == item.stagedPayloadFile) {
        // The upload's own file is still being made durable; no row names it
        // before it is. One that could not be is gone: the file is written here.
        QFuture<bool> durable = *item.stagedPayloadDurable;
        const bool isDurable = co_await durable;
        if (!isDurable) {
            StagedPhotoFile written =
                co_await saveSyncedPhoto(item.payload, fileExtension, item.id, protocolId,
                                         in.common.createdAt, std::nullopt);
            file = std::move(written);
        }
    }
    auto row = in.insert<PhotosCompanion>(protocolId, file.finalPath, *hash, appTimestamp);
    row.setAngle(angle).setSource(source).setOriginalExifTimestamp(exif);
    const QString from = file.stagingPath;
    const QString to = file.finalPath;
    auto move = [from, to]() {
        moveIntoPlace(from, to);
    };
    if (file.replaces) {
        // The row first: a row that fails leaves the earlier file as it was.
        try {
            co_await upsertRow(db_, row);
        } catch (...) {
            QFile::remove(from);
            throw;
        }
        co_await runInBackground(std::move(move));
        co_return;
    }
    // A new file goes into place (and its folder entry to the disk) while
    // the row is committed; one whose row fails is taken away again. Until
    // the row is there nothing reads it, and the phone is answered after both.
    QCoro::Task<void> moving = runInBackground(std::move(move));
    std::exception_ptr rowFailure;
    try {
        co_await upsertRow(db_, row);
    } catch (...) {
        rowFailure = std::current_exception();
    }
    std::exception_ptr moveFailure;
    try {
        co_await std::move(moving);
    } catch (...) {
        moveFailure = std::current_exception();
    }
    if (rowFailure) {
        QFile::remove(to);
        QFile::remove(from);
        std::rethrow_exception(rowFailure);
    }
    if (moveFailure) {
        std::rethrow_exception(moveFailure);
    }
}

QCoro::Task<StagedPhotoFile> SyncRepository::saveSyncedPhoto(QByteArray bytes, QString extension,
                                                             QString photoId, QString protocolId,
                                                             DateTime createdAt,
                                                             std::optional<QString> alreadyStaged)
{
    const DataDir dataDir = files_.dataDir();
    auto fileWork = [=]() {
        const QString folder =
            ProtocolFileStore::protocolDirectoryNow(dataDir, protocolId, createdAt);
        const QString name = checkSafeIdentifier(photoId, QStringLiteral("zdjęcia")) +
                             normalisedPhotoExtension(extension);
        StagedPhotoFile staged{QDir(folder).filePath(name),
                               QDir(folder).filePath(name + kStagingSuffix)};
        ensureInsideDataDirectory(dataDir, staged.finalPath);
        staged.replaces = QFileInfo::exists(staged.finalPath);
        if (alreadyStaged && QFileInfo(*alreadyStaged).absolutePath() ==
                                 QFileInfo(staged.finalPath).absolutePath()) {
            staged.stagingPath = *alreadyStaged;
            return staged;
        }
        ensureInsideDataDirectory(dataDir, staged.stagingPath);
        QFile out(staged.stagingPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(bytes) != bytes.size() || !syncToDisk(out)) {
            const QString reason = out.errorString();
            out.close();
            QFile::remove(staged.stagingPath);
            throw FileSystemException(QStringLiteral("Nie udało się zapisać zdjęcia"),
                                      staged.stagingPath, reason);
        }
        out.close();
        return staged;
    };
    StagedPhotoFile file = co_await runInBackground(std::move(fileWork));
    co_return file;
}

std::optional<QString> SyncRepository::uploadStagingPath(const QString& metaText) const
{
    try {
        const SyncItem item = parseSyncItemMeta(metaText);
        if (item.type != SyncEntityType::photo) {
            return std::nullopt;
        }
        const DataDir dataDir = files_.dataDir();
        const QString folder = ProtocolFileStore::protocolDirectoryPath(
            dataDir, wire::requiredText(item.fields, u"protocolId"),
            commonValues(item.fields).createdAt);
        if (!QFileInfo(folder).isDir()) {
            return std::nullopt;
        }
        // A name of its own for every upload: two uploads of one photo may
        // arrive at the same time.
        const QString name =
            checkSafeIdentifier(item.id, QStringLiteral("zdjęcia")) +
            normalisedPhotoExtension(
                wire::optionalText(item.fields, u"extension").value_or(QString())) +
            QLatin1Char('.') + QString::fromLatin1(secureRandomBytes(8).toHex()) + kStagingSuffix;
        const QString path = QDir(folder).filePath(name);
        ensureInsideDataDirectory(dataDir, path);
        return path;
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<void> SyncRepository::applySignature(const SyncItem& item)
{
    const QString protocolId = wire::requiredText(item.fields, u"protocolId");
    // The closed-protocol check looked at the protocol of the item id; the
    // file must go to that same protocol.
    if (item.id != signatureItemId(protocolId)) {
        refuseItem(item, QStringLiteral("podpis wskazuje inny protokół (%1) niż identyfikator "
                                        "pozycji")
                             .arg(protocolId));
    }
    const std::optional<Protocol> protocol = co_await findById<Protocol>(protocolId);
    if (!protocol) {
        throw SyncFormatError(kSignatureBeforeProtocol.arg(protocolId));
    }
    const QString path =
        co_await files_.saveSignaturePng(item.payload, protocolId, protocol->createdAt());
    ProtocolsCompanion change;
    change.setSignaturePngPath(path);
    SqlArgs whereArgs{protocolId};
    co_await updateRows(db_, change, kWhereId, whereArgs);
}

QCoro::Task<void> SyncRepository::applySeal(const SyncItem& item)
{
    const ReceivedSeal seal = sealOf(item);
    const QString nodeText =
        sealNodeText(seal.protocolId, seal.sequence, seal.kind, seal.prevHash, seal.payloadHash,
                     sealTimestampText(seal.timestamp), seal.devicePublicKey);
    const QByteArray nodeBytes = nodeText.toUtf8();
    if (sha256Hex(nodeBytes) != seal.nodeHash) {
        refuseItem(item, kSealHashReason);
    }
    if (!verifySignature(nodeBytes, seal.signature, seal.devicePublicKey)) {
        refuseItem(item, kSealSignatureReason);
    }
    const bool fits =
        co_await sealFitsChain(seal.id, seal.protocolId, seal.sequence, seal.prevHash);
    if (!fits) {
        refuseItem(item, kSealPlaceReason);
    }
    co_await upsertRow(db_, seal.row());
}

QCoro::Task<bool> SyncRepository::sealFitsChain(QString sealId, QString protocolId, qint64 sequence,
                                                QString prevHash)
{
    // A seal must continue the chain as stored here: the first one starts it,
    // every later one names the node hash of the one before, and no other
    // seal may already hold its position.
    const QString sql = QStringLiteral(
        "SELECT * FROM protocol_seals WHERE protocol_id = ? AND \"sequence\" IN (?, ?)");
    SqlArgs args{protocolId, sequence - 1, sequence};
    const SqlRows rows = co_await db_.select(sql, args);
    bool linked = sequence == 0 && prevHash == QLatin1String(kChainStartMarker);
    for (const ProtocolSeal& stored : readRows<ProtocolSeal>(rows)) {
        if (stored.sequence() == sequence - 1 && stored.nodeHash() == prevHash) {
            linked = true;
        }
        if (stored.sequence() == sequence && stored.id() != sealId) {
            co_return false;
        }
    }
    co_return linked;
}

}  // namespace welmora::sync
