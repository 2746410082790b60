/*
 * Answers what this device holds, what it wants from the phone, and what a single requested item
 * contains. buildManifest lists the local records, localIndex reduces that list to the values
 * needed for comparison, and computePlan sets them against the phone's manifest. exportItem then
 * loads one item by id, using the same ids, versions and times as the manifest. Database and file
 * work is awaited, with files read in the background, so the coroutines take ids and records by
 * value to keep them alive across suspensions.
 */
#include "sync/core/SyncRepository.h"

#include "store/files/StoredPath.h"
#include "store/integrity/SealPayload.h"
#include "store/sql/Background.h"
#include "store/sql/Database.h"
#include "store/sql/RecordQueries.h"
#include "sync/core/SessionCipher.h"
#include "sync/core/SyncRecordFields.h"

namespace welmora::sync {

using namespace store;
using namespace wire;

namespace {

// There is no WHERE clause, so rows marked as deleted are listed too. Their isDeleted flag is part
// of the exported fields, which is how a deletion reaches the other side.
template <class R>
QString selectAll()
{
    return QStringLiteral("SELECT * FROM ") + R::table().sqlName;
}

// Resolves the path against the data directory first. An empty result is an ordinary outcome for
// callers, which then leave the item out.
std::optional<QByteArray> readStoredFile(const DataDir& dataDir, const QString& storedPath)
{
    return readFileIfExists(resolveStoredPath(dataDir, storedPath));
}

}  // namespace

// Puts each manifest entry's id into exactly one of the two lists, in manifest order. It uses
// nothing but its arguments, so it can be tested without a database.
SyncPlan computePlan(const LocalIndex& local, const SyncManifest& phone,
                     const QSet<QString>& refusedIds)
{
    SyncPlan plan;
    const ProtocolVersionCheck check = checkProtocolVersion(phone.protocolVersion);
    // On a version mismatch no entry is examined: the plan carries the reason and both lists stay
    // empty.
    if (!check.compatible) {
        plan.rejectionReason = check.reason;
        return plan;
    }
    for (const ManifestEntry& entry : phone.entries) {
        bool wanted = false;
        const auto it = local.constFind(entry.id);
        // Must come before the test for a missing local item, which would otherwise request a
        // refused id that no longer has a row here.
        if (refusedIds.contains(entry.id)) {
            wanted = false;
        } else if (it == local.constEnd()) {
            wanted = true;
        } else if (!entry.contentHash) {
            // Entries without a hash go by version, and only a strictly newer one is requested:
            // local 3 against 4 is wanted, 3 against 3 or 2 is skipped.
            wanted = it->version < entry.version;
        } else {
            // Entries with a hash go by content alone and the version is not consulted. A local
            // item without a hash compares as different, so it is requested.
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

// The returned factory holds references to the database and the clock, so both must outlive it.
// The data directory is copied into it, and each call makes a fresh repository.
SyncRepositoryFactory syncRepositoryOver(Database& db, DataDir dataDir, const Clock& clock)
{
    return [&db, dataDir = std::move(dataDir), &clock] {
        return std::make_shared<SyncRepository>(db, ProtocolFileStore(dataDir), clock);
    };
}

// ---- Manifest and export ----

QCoro::Task<std::vector<ManifestEntry>> SyncRepository::buildManifest()
{
    // Records that others refer to come first: clients and vehicles before protocols, and
    // protocols before their photos, amendments, markers and seals.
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
        // A signature has no table of its own, so its entry is derived from the protocol row and
        // listed directly after it.
        std::optional<ManifestEntry> signature = co_await signatureEntry(row);
        if (signature) {
            entries.push_back(std::move(*signature));
        }
    }
    const SqlRows photoRows = co_await db_.select(selectAll<Photo>());
    for (const Photo& row : readRows<Photo>(photoRows)) {
        ManifestEntry entry = recordEntry(row, SyncEntityType::photo);
        // The hash stored in the row is used, so photo files are not opened while the manifest is
        // built. Having a hash makes computePlan compare photos by content.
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
        // Seals have no version column, so a constant 1 is sent. Equal versions are never
        // requested again, which means a seal already held under this id is left alone. exportItem
        // must use the same constant.
        entries.push_back(ManifestEntry{row.id(), SyncEntityType::protocolSeal, 1,
                                        row.timestamp().toUtc(), std::nullopt, std::nullopt});
    }
    co_return entries;
}

// Empty when the protocol has no signature path or the file cannot be found. The item is then
// missing from localIndex too, so computePlan requests it if the phone offers it and the id is not
// refused.
QCoro::Task<std::optional<ManifestEntry>> SyncRepository::signatureEntry(Protocol protocol)
{
    if (!protocol.signaturePngPath()) {
        co_return std::nullopt;
    }
    const DataDir dataDir = files_.dataDir();
    const QString path = *protocol.signaturePngPath();
    // The lambda owns copies of the directory and the path, because it runs in the background and
    // must not depend on this object or the row.
    auto bytesWork = [dataDir, path]() {
        return readStoredFile(dataDir, path);
    };
    const std::optional<QByteArray> bytes = co_await runInBackground(std::move(bytesWork));
    if (!bytes) {
        co_return std::nullopt;
    }
    // Version and time are borrowed from the protocol, but hash and size come from the file just
    // read. An edit to the protocol alone therefore raises the version without making the
    // signature count as changed.
    std::optional<ManifestEntry> entry = ManifestEntry{
        signatureItemId(protocol.id()), SyncEntityType::signature, protocol.version(),
        protocol.updatedAt().toUtc(),   sha256Hex(*bytes),         qint64(bytes->size())};
    co_return entry;
}

QCoro::Task<LocalIndex> SyncRepository::localIndex()
{
    // Built from the manifest, so signatures appear under their suffixed ids and compare directly
    // with the phone's entries.
    const std::vector<ManifestEntry> entries = co_await buildManifest();
    LocalIndex index;
    index.reserve(static_cast<qsizetype>(entries.size()));
    for (const ManifestEntry& entry : entries) {
        index.insert(entry.id, LocalItemState{entry.version, entry.contentHash});
    }
    co_return index;
}

// Asks the audit records instead of the client table. The result is a set of the kind computePlan
// takes as refused ids.
QCoro::Task<QSet<QString>> SyncRepository::erasedClientIds()
{
    const std::vector<QString> ids = co_await audit_.erasedEntityIds(QStringLiteral("Client"));
    QSet<QString> set(ids.begin(), ids.end());
    co_return set;
}

QCoro::Task<std::optional<SyncItem>> SyncRepository::exportItem(QString id)
{
    const QString suffix = QLatin1String(kSignatureSuffix);
    // Checked before any table, since a suffixed id is not the id of a row. "p1#podpis" loses its
    // last 7 characters and is looked up as protocol "p1".
    if (id.size() >= suffix.size() && id.endsWith(suffix)) {
        std::optional<SyncItem> signature = co_await exportSignature(id.chopped(suffix.size()));
        co_return signature;
    }
    // The tables are tried one after another and the first match wins. The item stays empty when
    // none has the id.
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
        // A photo whose file is gone gives an empty item, not a record without its image. The
        // search also ends here, as the id did belong to a photo.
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
        // Built by hand because recordItem needs a version and an update time, which seals lack.
        // The constant 1 and the timestamp match buildManifest.
        item = SyncItem{
            seal->id(), SyncEntityType::protocolSeal, 1, seal->timestamp().toUtc(), fieldsOf(*seal),
            {}};
    }
    co_return item;
}

QCoro::Task<std::optional<SyncItem>> SyncRepository::exportSignature(QString protocolId)
{
    const std::optional<Protocol> protocol = co_await findById<Protocol>(protocolId);
    // An unknown protocol, an unsigned one and, further down, a missing file all give the same
    // empty answer, so the caller cannot tell them apart.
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
    // The only field is the link to the protocol; the image itself is the payload. Id, version and
    // time match those from signatureEntry.
    JsonValue::Object fields{{QStringLiteral("protocolId"), protocol->id()}};
    std::optional<SyncItem> item =
        SyncItem{signatureItemId(protocol->id()), SyncEntityType::signature, protocol->version(),
                 protocol->updatedAt().toUtc(),   std::move(fields),         *bytes};
    co_return item;
}

QCoro::Task<std::optional<Protocol>> SyncRepository::findProtocol(std::optional<QString> id)
{
    // Lets callers pass an optional reference straight in: without an id there is no query and the
    // result is empty.
    if (!id) {
        co_return std::nullopt;
    }
    std::optional<Protocol> protocol = co_await findById<Protocol>(*id);
    co_return protocol;
}

}  // namespace welmora::sync
