#pragma once

#include "store/files/ProtocolFileStore.h"
#include "store/platform/Clock.h"
#include "store/records/Records.h"
#include "store/repositories/AuditLog.h"
#include "store/sql/Database.h"
#include "store/sql/RecordQueries.h"
#include "sync/core/SerialGate.h"
#include "sync/core/SyncMessages.h"
#include "sync/core/SyncRecordFields.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace welmora::sync {

// What the desktop holds of one item, for the plan.
struct LocalItemState {
    qint64 version = 0;
    std::optional<QString> contentHash;
    bool operator==(const LocalItemState&) const = default;
};
using LocalIndex = QHash<QString, LocalItemState>;

// The plan from the desktop's index and the phone's manifest: which of the
// phone's items the desktop wants. Ids in `refusedIds` (clients erased on
// request) are never asked for.
SyncPlan computePlan(const LocalIndex& local, const SyncManifest& phone,
                     const QSet<QString>& refusedIds = {});

// A received photo written under a temporary name beside its final place;
// the row is stored first, then the file is moved into place.
struct StagedPhotoFile {
    QString finalPath;
    QString stagingPath;
    bool replaces = false;  // a file of that name was there before
};

// The database side of the phone sync: the manifest of every synchronised
// record, the export of one item, and the import of one received item. It
// reads and writes the seven synchronised tables directly.
class SyncRepository {
public:
    SyncRepository(store::Database& db, store::ProtocolFileStore files, const store::Clock& clock);

    QCoro::Task<std::vector<ManifestEntry>> buildManifest();
    QCoro::Task<std::optional<ManifestEntry>> signatureEntry(store::Protocol protocol);
    QCoro::Task<LocalIndex> localIndex();
    // The ids of clients whose personal data was erased on request: the
    // phone's copies of them are neither asked for nor accepted.
    QCoro::Task<QSet<QString>> erasedClientIds();

    // The item to send, or none when there is nothing (unknown id, missing file).
    QCoro::Task<std::optional<SyncItem>> exportItem(QString id);
    QCoro::Task<std::optional<SyncItem>> exportSignature(QString protocolId);

    // The row with that id, soft-deleted rows included.
    template <class R>
    QCoro::Task<std::optional<R>> findById(QString id);
    QCoro::Task<std::optional<store::Protocol>> findProtocol(std::optional<QString> id);

    // Stores one received item. Items are applied one at a time in arrival
    // order, so the closed-protocol check of one cannot be overtaken by the
    // write of another. SyncRejection for a refusal the phone is told about;
    // any other error is an unexpected failure.
    QCoro::Task<void> applyItem(SyncItem item);
    QCoro::Task<void> guardClosedProtocol(const SyncItem& item);

    // Writes the photo bytes under a temporary name in the protocol's folder
    // (photo id + normalised extension), behind the identifier and folder
    // guards, and makes them durable. With `alreadyStaged` (a durable file
    // in that folder holding the bytes) nothing is written again.
    QCoro::Task<StagedPhotoFile> saveSyncedPhoto(QByteArray bytes, QString extension,
                                                 QString photoId, QString protocolId,
                                                 store::DateTime createdAt,
                                                 std::optional<QString> alreadyStaged = {});

    // Where an upload whose meta is `metaText` may be written while it
    // arrives: a new file name beside the photo's final place, when the meta
    // names a photo whose protocol folder exists already; none otherwise
    // (also for any meta that does not read), and the import writes it.
    std::optional<QString> uploadStagingPath(const QString& metaText) const;

    const store::ProtocolFileStore& files() const { return files_; }
    store::Database& database() { return db_; }

private:
    QCoro::Task<void> applyNow(SyncItem item);
    QCoro::Task<void> applyProtocol(const SyncItem& item);
    QCoro::Task<void> applyPhoto(const SyncItem& item);
    QCoro::Task<void> applySignature(const SyncItem& item);
    QCoro::Task<void> applySeal(const SyncItem& item);
    QCoro::Task<bool> sealFitsChain(QString sealId, QString protocolId, qint64 sequence,
                                    QString prevHash);

    store::Database& db_;
    store::ProtocolFileStore files_;
    store::AuditLog audit_;
    SerialGate applying_;
};

template <class R>
QCoro::Task<std::optional<R>> SyncRepository::findById(QString id)
{
    std::optional<R> row = co_await store::findById<R>(db_, std::move(id));
    co_return row;
}

// A new repository over the database at each call: the sync page starts
// each server with one.
using SyncRepositoryFactory = std::function<std::shared_ptr<SyncRepository>()>;
SyncRepositoryFactory syncRepositoryOver(store::Database& db, store::DataDir dataDir,
                                         const store::Clock& clock);

}  // namespace welmora::sync
