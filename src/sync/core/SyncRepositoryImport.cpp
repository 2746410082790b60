/*
 * Imports one received item at a time: applyItem waits for its turn, a guard refuses changes to
 * finalized protocols, and the item is validated and handed to the step for its type. Plain
 * records become a single upsert, while protocols also get an audit entry, signatures and photos
 * also get a file, and seals must first prove their hash, signature and place in the chain. Photo
 * files pass through a staging name in the folder of their final place, so that the rename and the
 * database row can be ordered against each other. The repository's serial gate keeps the check and
 * the write of one item together, so the private steps rely on being reached through applyItem.
 */
#include "sync/core/SyncRepository.h"

#include "store/files/PathGuards.h"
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
#include "sync/core/SyncRecordFields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

namespace welmora::sync {

using namespace store;
using namespace wire;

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
const QString kSealHashReason =
    QStringLiteral("skrót węzła integralności nie zgadza się z jego treścią");
const QString kSealSignatureReason =
    QStringLiteral("podpis węzła integralności jest nieprawidłowy");
const QString kSealPlaceReason =
    QStringLiteral("węzeł integralności nie pasuje do łańcucha protokołu");
const QString kWhereId = QStringLiteral("\"id\" = ?");
const QString kStagingSuffix = QString::fromLatin1(ProtocolFileStore::kReceivingSuffix);

// Ends the import of the item with a SyncRejection that carries its id and the reason, so callers
// need no return after it.
[[noreturn]] void refuseItem(const SyncItem& item, const QString& reason)
{
    // Both values go into one arg call, which fills the two places in a single pass. A percent
    // sign followed by a digit inside the id is therefore not taken for a place to fill.
    throw SyncRejection(QStringLiteral("Odrzucono pozycję %1: %2.").arg(item.id, reason));
}

// Renames the durable staging file into place and makes the new name
// durable too: a photo that was answered as stored survives a power cut.
void moveIntoPlace(const QString& from, const QString& to)
{
    // The error_code form of rename does not throw on a failed rename, which leaves room to remove
    // the staging file before the exception is raised.
    std::error_code error;
    // An existing file at the target is replaced by the rename, which is what the import of an
    // already stored photo relies on. The UTF-16 form keeps non-ASCII folder names intact.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    // The folder is synced only after a successful rename. Otherwise the result of the sync would
    // overwrite the rename's own error.
    if (!error) {
        error = syncFolderEntries(QFileInfo(to).absolutePath());
    }
    if (error) {
        // After a failed rename this clears the staging file. If only the folder sync failed, the
        // old name no longer exists and the call changes nothing.
        QFile::remove(from);
        throw FileSystemException(QStringLiteral("Nie udało się zapisać zdjęcia"), to,
                                  QString::fromStdString(error.message()));
    }
}

}  // namespace

// ---- Import ----

QCoro::Task<void> SyncRepository::applyItem(SyncItem item)
{
    // The turn is a named local, so it is held until applyNow has finished or thrown. As an
    // unnamed temporary it would end with this statement, before the item is applied.
    SerialGate::Turn turn = co_await applying_.enter();
    co_await applyNow(std::move(item));
}

QCoro::Task<void> SyncRepository::applyNow(SyncItem item)
{
    // Runs before validation, so an item aimed at a closed protocol gets the closed-protocol
    // message even when its fields would also be refused.
    co_await guardClosedProtocol(item);
    validateSyncItem(item);
    switch (item.type) {
    case SyncEntityType::client: {
        // Read anew for each client item. The plan already leaves erased ids out, but a client may
        // have been erased after the plan was sent.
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
        // Reached only by a new amendment or by one whose stored protocol is not finalized,
        // because the guard has turned the others away.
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

// Collects the ids of the affected protocols first and looks up their status afterwards in one
// loop. It only reads, so its answer holds for the following write as long as both happen in the
// same turn of the gate.
QCoro::Task<void> SyncRepository::guardClosedProtocol(const SyncItem& item)
{
    // Every protocol the item would change: the one it names, and for a row
    // stored here already, the one that row belongs to (a photo or marker
    // that names a draft must not rewrite a row of a closed protocol).
    std::vector<QString> touched;
    // Ignores an empty id and one that is already listed. A photo that names P1 and is stored
    // under P1 leads to one status lookup, not two.
    const auto add = [&touched](std::optional<QString> id) {
        if (id && std::find(touched.begin(), touched.end(), *id) == touched.end()) {
            touched.push_back(*id);
        }
    };
    // A missing or non-text protocolId gives none here instead of an error; the guard then judges
    // the item by its stored row alone.
    const auto named = [&item]() -> std::optional<QString> {
        const JsonValue* value = findKey(item.fields, u"protocolId");
        return value && value->isText() ? std::optional(value->toText()) : std::nullopt;
    };
    switch (item.type) {
    case SyncEntityType::protocol:
        add(item.id);
        break;
    case SyncEntityType::signature: {
        // The id of a signature item is the protocol id followed by the suffix, so the id of P1
        // plus the suffix gives P1. An id without the suffix is looked up whole.
        const QString suffix = QLatin1String(kSignatureSuffix);
        // One whose fields name another protocol is refused as such later.
        add(item.id.endsWith(suffix) ? item.id.chopped(suffix.size()) : item.id);
        break;
    }
    case SyncEntityType::photo: {
        add(named());
        // Suppose the photo is stored under the finalized P1 and now arrives naming the draft P2.
        // The list becomes P2, P1, and P1 causes the refusal although P2 alone would have passed.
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
        // An amendment that is not stored yet adds nothing, so the loop below has nothing to check
        // and the item passes.
        add(row ? std::optional(row->originalProtocolId()) : std::nullopt);
        break;
    }
    case SyncEntityType::protocolSeal: {
        // Likewise a new seal of a closed protocol is its chain going on.
        const std::optional<ProtocolSeal> row = co_await findById<ProtocolSeal>(item.id);
        add(row ? std::optional(row->protocolId()) : std::nullopt);
        break;
    }
    // A client or vehicle item is not tied to one protocol here, so there is no status to look up.
    case SyncEntityType::client:
    case SyncEntityType::vehicle:
        co_return;
    }
    // An id with no stored protocol passes, which lets a new protocol in. Photos and signatures of
    // an unknown protocol are turned away later by their own steps.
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
    // A protocol that is sent again updates its row without a second creation entry in the audit
    // log.
    if (isNew) {
        co_await audit->record(tx, AuditAction::created, QStringLiteral("Protocol"), id,
                               kImportedDetails);
    }
}

}  // namespace

QCoro::Task<void> SyncRepository::applyProtocol(const SyncItem& item)
{
    ProtocolsCompanion row = protocolRow(item);
    // Must be read before the upsert, because afterwards the row exists in either case and a new
    // protocol could not be told from an updated one.
    const std::optional<Protocol> before = co_await findById<Protocol>(item.id);
    AuditLog* audit = &audit_;
    const QString id = item.id;
    const bool isNew = !before.has_value();
    // The lambda only starts storeProtocol, which takes the row and the id by value, so the
    // coroutine keeps its own copies while it is suspended. The audit log is passed as a pointer
    // to a member, so the repository must outlive the transaction.
    auto body = [audit, row, id, isNew](Transaction& tx) {
        return storeProtocol(tx, audit, row, id, isNew);
    };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<void> SyncRepository::applyPhoto(const SyncItem& item)
{
    // The fields are read before any file is touched, so one that cannot be read ends the import
    // without leaving anything in the protocol's folder.
    const ReceivedRecord in(item);
    const JsonValue::Object& f = in.f;
    const QString protocolId = wire::requiredText(f, u"protocolId");
    const PhotoAngle angle = optionalEnum(f, u"angle", PhotoAngle::other);
    const PhotoSource source = optionalEnum(f, u"source", PhotoSource::imported);
    const std::optional<DateTime> exif = wire::optionalTime(f, u"originalExifTimestamp");
    const DateTime appTimestamp = wire::requiredTime(f, u"appTimestamp");
    const std::optional<QString> extension = wire::optionalText(f, u"extension");
    const std::optional<QString> hash = item.contentHash();
    // The row needs a content hash, so a photo item without one ends here.
    if (!hash) {
        throw SyncFormatError(QStringLiteral("Zdjęcie %1 przyszło bez zawartości.").arg(item.id));
    }
    // The protocol must be here before anything is written for it.
    const std::optional<Protocol> protocol = co_await findById<Protocol>(protocolId);
    if (!protocol) {
        throw SyncFormatError(kPhotoBeforeProtocol.arg(protocolId));
    }

    // A missing extension and an empty one are treated alike and become .jpg.
    QString fileExtension = QStringLiteral(".jpg");
    if (extension && !extension->isEmpty()) {
        fileExtension = *extension;
    }
    StagedPhotoFile file =
        co_await saveSyncedPhoto(item.payload, fileExtension, item.id, protocolId,
                                 in.common.createdAt, item.stagedPayloadFile);
    // The paths are equal only when saveSyncedPhoto took over the upload's own file. A file it
    // wrote itself was synced before it returned, so there is nothing to wait for.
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
    // The row names the final path from the start, never the staging path, so it needs no second
    // update after the move.
    auto row = in.insert<PhotosCompanion>(protocolId, file.finalPath, *hash, appTimestamp);
    row.setAngle(angle).setSource(source).setOriginalExifTimestamp(exif);
    // The closure gets its own copies of both paths, since it runs in the background.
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
    // A failure is kept instead of handled at once, because the move must be awaited first.
    // Cleaning up while it still runs could let the rename put the file into place after the
    // removal. C++ also forbids co_await inside a catch block.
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
    // Both names are removed because the move may have succeeded or failed by now. When the row
    // and the move both fail, the row's error is the one reported.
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
    // Copied out before the closure is built, so the background work uses only its own values and
    // not the repository.
    const DataDir dataDir = files_.dataDir();
    auto fileWork = [=]() {
        const QString folder =
            ProtocolFileStore::protocolDirectoryNow(dataDir, protocolId, createdAt);
        const QString name = checkSafeIdentifier(photoId, QStringLiteral("zdjęcia")) +
                             normalisedPhotoExtension(extension);
        // Both names share one folder, so the later move is a rename within a directory and not a
        // copy. Photo p1 with the normalised extension .jpg gets p1.jpg as its final name and
        // p1.jpg plus the suffix as its staging name.
        StagedPhotoFile staged{QDir(folder).filePath(name),
                               QDir(folder).filePath(name + kStagingSuffix)};
        ensureInsideDataDirectory(dataDir, staged.finalPath);
        // Looked up before anything is moved, because this answer decides in applyPhoto whether
        // the row goes first or alongside the move.
        staged.replaces = QFileInfo::exists(staged.finalPath);
        // An upload file in another folder is not taken over; the bytes are then written again
        // beside the final place.
        if (alreadyStaged && QFileInfo(*alreadyStaged).absolutePath() ==
                                 QFileInfo(staged.finalPath).absolutePath()) {
            staged.stagingPath = *alreadyStaged;
            return staged;
        }
        ensureInsideDataDirectory(dataDir, staged.stagingPath);
        QFile out(staged.stagingPath);
        // Truncation discards what an interrupted attempt may have left under the same name. A
        // short write counts as a failure just like a failed open or sync.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(bytes) != bytes.size() || !syncToDisk(out)) {
            // Taken before close, which can reset the file's error text. The file is closed before
            // its removal because Windows does not delete a file that is open.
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
        // The folder is only looked for, not created, so an upload whose import may yet be refused
        // leaves no new folder behind.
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
        // The eight random bytes add 16 hex characters to the name. The path lies in the photo's
        // own folder, which is the condition under which saveSyncedPhoto takes the file over.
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
    // The folder follows from the creation time of the stored protocol, not from a time in the
    // received item.
    const QString path =
        co_await files_.saveSignaturePng(item.payload, protocolId, protocol->createdAt());
    // Carries the signature path and nothing else, so the update is not a rewrite of the protocol
    // from received data.
    ProtocolsCompanion change;
    change.setSignaturePngPath(path);
    SqlArgs whereArgs{protocolId};
    co_await updateRows(db_, change, kWhereId, whereArgs);
}

QCoro::Task<void> SyncRepository::applySeal(const SyncItem& item)
{
    const ReceivedSeal seal = sealOf(item);
    // The text is rebuilt from the received fields and must match, byte for byte, what the sealing
    // device hashed. A change in field order or in the timestamp's format would make existing
    // seals fail.
    const QString nodeText =
        sealNodeText(seal.protocolId, seal.sequence, seal.kind, seal.prevHash, seal.payloadHash,
                     sealTimestampText(seal.timestamp), seal.devicePublicKey);
    const QByteArray nodeBytes = nodeText.toUtf8();
    if (sha256Hex(nodeBytes) != seal.nodeHash) {
        refuseItem(item, kSealHashReason);
    }
    // The signature covers the same bytes as the hash, and the public key is itself one of the
    // hashed fields.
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
    // For sequence 3 this loads the seals at 2 and 3: the first must carry the node hash named by
    // prevHash, the second must be absent or be this same seal.
    SqlArgs args{protocolId, sequence - 1, sequence};
    const SqlRows rows = co_await db_.select(sql, args);
    // Sequence 0 has no predecessor, so only the start marker links it. A later seal starts
    // unlinked and stays so if its predecessor is not stored, which means seals must arrive in
    // ascending order.
    bool linked = sequence == 0 && prevHash == QLatin1String(kChainStartMarker);
    for (const ProtocolSeal& stored : readRows<ProtocolSeal>(rows)) {
        if (stored.sequence() == sequence - 1 && stored.nodeHash() == prevHash) {
            linked = true;
        }
        // A seal sent again under its own id may hold the position already. A different id there
        // refuses the new seal even if the link was found.
        if (stored.sequence() == sequence && stored.id() != sealId) {
            co_return false;
        }
    }
    co_return linked;
}

}  // namespace welmora::sync
