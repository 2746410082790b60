// The item exchange of SyncServer: an item sent to the phone, an item
// received from it and stored, and the refusal of one.
#include "sync/core/EnvelopeStream.h"
#include "sync/core/FailureText.h"
#include "sync/core/SyncErrors.h"
#include "sync/core/SyncServerRequest.h"

#include <QFile>

namespace welmora::sync {
namespace {

const QByteArray kOctetStream = "application/octet-stream";
const QString kNoMeta = QStringLiteral("Brak metadanych pozycji.");

// Owns an upload's file on disk through its path: the file is removed whenever the holder goes out
// of scope, also by an exception or an early co_return. Copying is deleted because two holders
// would both remove the same file.
struct StagedUpload {
    std::optional<QString> path;
    StagedUpload() = default;
    StagedUpload(const StagedUpload&) = delete;
    StagedUpload& operator=(const StagedUpload&) = delete;
    ~StagedUpload() { discard(); }
    void discard()
    {
        // The path is cleared after the removal, so an explicit discard followed by the destructor
        // touches the disk only once.
        if (path) {
            QFile::remove(*path);
            path.reset();
        }
    }
};

// An upload that the import could not store for a reason other than a
// refusal: the item it was, and why, for the event log.
class ItemNotStored : public store::DataException {
public:
    // The three values go into one arg call, which fills the places in a single pass; a percent
    // sign inside the id is therefore not taken for a placeholder.
    ItemNotStored(const SyncItem& item, std::exception_ptr cause)
        : DataException(QStringLiteral("nie zapisano pozycji %1 (%2): %3")
                            .arg(item.id, entityNoun(item.type), describeFailure(cause)))
    {
    }
};

}  // namespace

QCoro::Task<void> SyncServer::sendEncrypted(Request request, JsonValue json)
{
    const QByteArray plaintext = writeJson(json);
    const QByteArray ad = request.associatedData(QStringLiteral("s2c"));
    QByteArray envelope = co_await request.cipher->encrypt(plaintext, ad);
    // The connection is a QPointer and may have become null while the encryption was awaited, so
    // it is tested only now.
    if (request.connection) {
        request.connection->respond(200, kOctetStream, envelope);
    }
}

QCoro::Task<void> SyncServer::sendItem(QPointer<SyncServer> server, Request request, QString id)
{
    const std::optional<SyncItem> item = co_await request.repository->exportItem(id);
    if (!item) {
        sendError(request.connection, 404, QStringLiteral("Nie ma pozycji %1.").arg(id));
        co_return;
    }
    const QString meta = item->encodedMeta();
    // The metadata travels in a readable header but is also part of the associated data, so the
    // envelope opens only with exactly the header text it was sealed with.
    const QByteArray ad = request.associatedData(QStringLiteral("s2c"), meta);
    QByteArray envelope = co_await request.cipher->encrypt(item->payload, ad);
    // While the export and the encryption were awaited the connection may have gone or been
    // answered; then neither a second reply nor a "sent" event follows.
    if (!request.connection || request.connection->hasResponded()) {
        co_return;
    }
    request.connection->respond(200, kOctetStream, envelope, {{"x-sync-meta", meta.toLatin1()}});
    emitEvent(server, SyncServerEventKind::sent,
              QStringLiteral("Wysłano: ") + entityNoun(item->type));
}

QCoro::Task<void> SyncServer::refuseItem(QPointer<SyncServer> server, Request request, QString id,
                                         QString reason)
{
    // A refusal is a normal encrypted result with status 200; the phone learns of it from the
    // result's false flag and reason. The event is emitted even if the connection has gone by
    // then.
    JsonValue result = SyncItemResult{id, false, reason}.toJson();
    co_await sendEncrypted(request, std::move(result));
    emitEvent(server, SyncServerEventKind::error,
              QStringLiteral("Odrzucono %1: %2").arg(id, reason));
}

QCoro::Task<void> SyncServer::receiveItem(QPointer<SyncServer> server, Request request, QString id)
{
    const std::optional<QByteArray> metaHeader = request.http.header("x-sync-meta");
    if (!metaHeader) {
        sendError(request.connection, 400, kNoMeta);
        co_return;
    }
    const QString meta = QString::fromUtf8(*metaHeader);
    // C++ forbids co_await inside a catch handler, so the handlers below only note the reason and
    // the reply is sent after them.
    std::optional<QString> refusal;
    SyncItem item;
    // A photo written out while it arrived is gone again unless the import
    // moved it into place.
    StagedUpload staged;
    try {
        // The envelope is opened and hashed on a worker while it arrives;
        // its tag is checked once the whole body is in.
        const QByteArray ad = request.associatedData(QStringLiteral("c2s"), meta);
        std::optional<qint64> expected = request.http.contentLength;
        // A declared length above the limit counts as unknown: with a limit of 1000, a length of
        // 900 is passed on, while 5000 leaves the stream without an expected size.
        if (expected && *expected > request.bodyLimit) {
            expected.reset();
        }
        auto stream = std::make_shared<EnvelopeStream>(request.cipher->opener(ad), expected,
                                                       request.repository->uploadStagingPath(meta));
        if (request.connection) {
            // The handler holds its own share of the stream, so a piece delivered late still finds
            // a living object.
            request.connection->streamBody(
                [stream](QByteArray piece) { stream->push(std::move(piece)); });
        }
        try {
            co_await waitForBody(request.connection, request.bodyTime);
        } catch (...) {
            // Cancels the stream before the exception goes on. The outer handlers turn a
            // SyncRejection or SyncCryptoError into a refusal; others leave the coroutine.
            stream->cancel();
            throw;
        }
        OpenedPayload opened = co_await stream->finish();
        // Taken over before parsing, because parseSyncItem may throw and the file must then still
        // be removed.
        staged.path = opened.stagedFile;
        SyncItem parsed = parseSyncItem(opened.plaintext, meta, std::move(opened.sha256));
        item = std::move(parsed);
        item.stagedPayloadFile = staged.path;
        item.stagedPayloadDurable = opened.stagedDurable;
    } catch (const SyncRejection& e) {
        refusal = e.message();
    } catch (const SyncCryptoError& e) {
        refusal = e.message();
    }
    if (refusal) {
        staged.discard();
        co_await refuseItem(server, request, id, *refusal);
        co_return;
    }
    // The id in the path and the one in the metadata must agree before anything is stored. The
    // result carries the id from the path, and this branch emits no event.
    if (item.id != id) {
        staged.discard();
        const QString reason =
            QStringLiteral("Identyfikator w metadanych (%1) nie zgadza się z adresem żądania.")
                .arg(item.id);
        JsonValue result = SyncItemResult{id, false, reason}.toJson();
        co_await sendEncrypted(request, std::move(result));
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await request.repository->applyItem(item);
        // Only a normal return of applyItem gives up the file; if it throws, the path stays set
        // and the file is removed.
        staged.path.reset();
    } catch (const SyncRejection& e) {
        refusal = e.message();
    } catch (...) {
        failure = std::current_exception();
    }
    // Here only a SyncRejection is a refusal; any other exception is wrapped with the item's id
    // and type and thrown to the caller, with no result sent from here.
    if (failure) {
        throw ItemNotStored(item, failure);
    }
    if (refusal) {
        staged.discard();
        co_await refuseItem(server, request, id, *refusal);
        co_return;
    }
    JsonValue accepted = SyncItemResult{id, true, std::nullopt}.toJson();
    co_await sendEncrypted(request, std::move(accepted));
    emitEvent(server, SyncServerEventKind::received,
              QStringLiteral("Odebrano: ") + entityNoun(item.type));
}

}  // namespace welmora::sync
