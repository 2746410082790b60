#include "sync/core/SyncServer.h"

#include "store/records/ErrorText.h"
#include "store/sql/Background.h"
#include "sync/core/EnvelopeStream.h"
#include "sync/core/FailureText.h"
#include "sync/core/SyncErrors.h"

#include <QFile>
#include <QSysInfo>
#include <QUrl>

namespace welmora::sync {

using store::DateTime;

namespace {

const QByteArray kOctetStream = "application/octet-stream";
const QByteArray kJson = "application/json; charset=utf-8";
const QByteArray kItemPrefix = "/sync/item/";

const QString kNotRunning = QStringLiteral("Serwer synchronizacji nie jest uruchomiony.");
const QString kBadToken = QStringLiteral("Nieprawidłowy kod parowania.");
const QString kNoDevice = QStringLiteral("Żądanie bez identyfikatora urządzenia.");
const QString kBadCounter =
    QStringLiteral("Żądanie bez poprawnego licznika ochrony przed powtórzeniem.");
const QString kCodeExpired =
    QStringLiteral("Kod parowania wygasł. Wyświetl nowy kod na komputerze.");
const QString kOtherDevice = QStringLiteral("Trwa już synchronizacja z innym urządzeniem.");
const QString kSessionExpired =
    QStringLiteral("Sesja synchronizacji wygasła. Sparuj urządzenia ponownie.");
const QString kReplay = QStringLiteral("Wykryto próbę powtórzenia wcześniejszego żądania.");
const QString kAlreadyRunning = QStringLiteral("Serwer synchronizacji już działa.");
const QString kTimeoutEvent =
    QStringLiteral("Żądanie przekroczyło limit czasu (60 s) i zostało przerwane.");
const QString kTimeoutReply = QStringLiteral("Przekroczono limit czasu żądania.");
const QString kServerFailure = QStringLiteral("Wystąpił nieoczekiwany błąd serwera.");
const QString kNoId = QStringLiteral("Brak identyfikatora.");
const QString kNoMeta = QStringLiteral("Brak metadanych pozycji.");
const QString kHeaderTooLarge =
    QStringLiteral("Nagłówek żądania przekracza dopuszczalny rozmiar (128 KB).");

struct StagedUpload {
    std::optional<QString> path;
    StagedUpload() = default;
    StagedUpload(const StagedUpload&) = delete;
    StagedUpload& operator=(const StagedUpload&) = delete;
    ~StagedUpload() { discard(); }
    void discard()
    {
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
    ItemNotStored(const SyncItem& item, std::exception_ptr cause)
        : DataException(QStringLiteral("nie zapisano pozycji %1 (%2): %3")
                            .arg(item.id, entityNoun(item.type), describeFailure(cause)))
    {
    }
};

}  // namespace

QString defaultComputerName()
{
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? QStringLiteral("Komputer") : name;
}

struct SyncServer::Session {
    PairingSession pairing;
    std::optional<SessionCipher> cipher;
    std::optional<QString> boundDeviceId;
    std::optional<QHostAddress> boundAddress;  // keeps its connection slots
    std::optional<DateTime> boundAt;
    qint64 lastCounter = 0;
};

// Everything one request uses, taken when it is authenticated: a stop of the
// server while it runs leaves it intact.
struct SyncServer::Request {
    QPointer<HttpConnection> connection;
    HttpRequest http;
    std::shared_ptr<Session> session;
    std::optional<SessionCipher> cipher;
    std::shared_ptr<SyncRepository> repository;
    QString serverDeviceId;
    QString serverDeviceName;
    QString phoneDeviceId;
    qint64 counter = 0;
    std::chrono::milliseconds bodyTime{60'000};
    qint64 bodyLimit = 0;

    QString path() const { return QString::fromUtf8(http.path); }
    QByteArray associatedData(const QString& direction, const QString& extra = {}) const
    {
        return buildAssociatedData(counter, phoneDeviceId, direction,
                                   QString::fromLatin1(http.method), path(), extra);
    }
};

SyncServer::SyncServer(std::shared_ptr<SyncRepository> repository, QString deviceId,
                       QString deviceName, const store::Clock& clock, Limits limits,
                       QObject* parent)
    : QObject(parent),
      repository_(std::move(repository)),
      deviceId_(std::move(deviceId)),
      deviceName_(std::move(deviceName)),
      clock_(clock),
      limits_(limits)
{
    qRegisterMetaType<SyncServerEvent>();
}

SyncServer::~SyncServer()
{
    closeServer();
}

std::optional<PairingSession> SyncServer::session() const
{
    if (!session_) {
        return std::nullopt;
    }
    return session_->pairing;
}

QCoro::Task<PairingSession> SyncServer::start(QString host, QHostAddress bindAddress)
{
    if (http_) {
        throw SyncServerStateError(kAlreadyRunning);
    }
    auto* http = new HttpServer(
        limits_.http, [this](QPointer<HttpConnection> c) { onRequest(std::move(c)); }, this);
    http->setRefusalHandler([](QPointer<HttpConnection> c) { sendError(c, 431, kHeaderTooLarge); });
    http->setReservation([this] { return reservedAddress(); });
    if (!http->listen(bindAddress, 0)) {
        const QString reason = http->errorString();
        delete http;
        throw SyncServerStateError(QStringLiteral("Nie można nasłuchiwać na porcie: ") + reason);
    }
    http_ = http;
    auto session = std::make_shared<Session>();
    session->pairing = PairingSession::create(deviceName_, host, clock_.now(), http->port());
    QPointer<SyncServer> self(this);
    SessionCipher cipher = co_await SessionCipher::derive(session->pairing.token);
    if (!self || http_ != http) {
        // Stopped while the key was being made.
        throw SyncServerStateError(QStringLiteral("Serwer synchronizacji został zatrzymany."));
    }
    session->cipher = cipher;
    session_ = session;
    // A copy: GCC 12 moves from the operand of co_return even when it is a member.
    PairingSession shown = session->pairing;
    co_return shown;
}

QCoro::Task<void> SyncServer::stop()
{
    closeServer();
    eventsOpen_ = false;
    co_return;
}

void SyncServer::closeServer()
{
    session_.reset();
    HttpServer* http = http_;
    http_ = nullptr;
    if (http) {
        http->close();
        http->deleteLater();
    }
}

std::optional<QHostAddress> SyncServer::reservedAddress() const
{
    // The bound phone's address keeps its slots while its session lives.
    if (!session_ || !session_->boundAddress || !session_->boundAt ||
        clock_.now().isAfter(session_->boundAt->addSecs(limits_.sessionSeconds))) {
        return std::nullopt;
    }
    return session_->boundAddress;
}

void SyncServer::emitEvent(const QPointer<SyncServer>& server, SyncServerEventKind kind,
                           const QString& text)
{
    if (server && server->eventsOpen_) {
        emit server->serverEvent(SyncServerEvent{kind, text});
    }
}

void SyncServer::sendError(const QPointer<HttpConnection>& connection, int status,
                           const QString& message)
{
    if (connection) {
        connection->respond(status, kJson,
                            writeJson(JsonValue::Object{{QStringLiteral("error"), message}}));
    }
}

void SyncServer::timedOut(const QPointer<SyncServer>& server, const QPointer<HttpConnection>& c)
{
    if (!c || c->hasResponded()) {
        return;
    }
    emitEvent(server, SyncServerEventKind::error, kTimeoutEvent);
    sendError(c, 408, kTimeoutReply);
}

void SyncServer::onRequest(QPointer<HttpConnection> connection)
{
    if (!connection) {
        return;
    }
    // The whole request, body included, has this long; what the handling
    // still tries to send afterwards is lost.
    QPointer<SyncServer> self(this);
    auto* limit = new QTimer(connection);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, connection,
            [self, connection] { timedOut(self, connection); });
    limit->start(limits_.http.requestTime);

    Request request;
    request.connection = connection;
    request.http = connection->request();
    request.repository = repository_;
    request.serverDeviceId = deviceId_;
    request.serverDeviceName = deviceName_;
    request.bodyTime = limits_.http.requestTime;
    request.bodyLimit = limits_.http.bodyBytes;
    if (const std::optional<QString> reason = authenticate(request)) {
        sendError(connection, 401, *reason);
        return;
    }
    handleRequest(self, std::move(request));
}

std::optional<QString> SyncServer::authenticate(Request& request)
{
    const std::shared_ptr<Session> session = session_;
    if (!session || !session->cipher) {
        return kNotRunning;
    }
    const std::optional<QByteArray> token = request.http.header("x-sync-token");
    if (!token || !constantTimeEquals(QString::fromUtf8(*token), session->pairing.token)) {
        return kBadToken;
    }
    const QString device =
        QString::fromUtf8(request.http.header("x-sync-device").value_or(QByteArray()));
    if (device.isEmpty()) {
        return kNoDevice;
    }
    bool parsed = false;
    const qint64 counter =
        request.http.header("x-sync-counter").value_or(QByteArray()).toLongLong(&parsed);
    if (!parsed || counter < 1) {
        return kBadCounter;
    }
    const DateTime now = clock_.now();
    QPointer<SyncServer> self(this);
    if (!session->boundDeviceId) {
        if (session->pairing.isExpired(now)) {
            return kCodeExpired;
        }
        session->boundDeviceId = device;
        session->boundAt = now;
        if (request.connection) {
            session->boundAddress = request.connection->peerAddress();
        }
        emitEvent(self, SyncServerEventKind::paired,
                  QStringLiteral("Połączono z urządzeniem %1.").arg(device));
    } else if (*session->boundDeviceId != device) {
        emitEvent(self, SyncServerEventKind::error,
                  QStringLiteral("Odrzucono próbę połączenia z innego urządzenia: ") + device);
        return kOtherDevice;
    }
    if (now.isAfter(session->boundAt->addSecs(limits_.sessionSeconds))) {
        return kSessionExpired;
    }
    if (counter <= session->lastCounter) {
        emitEvent(self, SyncServerEventKind::error,
                  QStringLiteral("Odrzucono próbę powtórzenia żądania (licznik %1).").arg(counter));
        return kReplay;
    }
    session->lastCounter = counter;
    request.session = session;
    request.cipher = session->cipher;
    request.phoneDeviceId = device;
    request.counter = counter;
    return std::nullopt;
}

QCoro::Task<void> SyncServer::handleRequest(QPointer<SyncServer> server, Request request)
{
    const QPointer<HttpConnection> connection = request.connection;
    std::exception_ptr failure;
    try {
        co_await route(server, std::move(request));
    } catch (const BodyTimeout&) {
        timedOut(server, connection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && connection && !connection->hasResponded()) {
        emitEvent(server, SyncServerEventKind::error,
                  QStringLiteral("Błąd obsługi żądania: ") + describeFailure(failure));
        sendError(connection, 500, kServerFailure);
    }
}

QCoro::Task<void> SyncServer::route(QPointer<SyncServer> server, Request request)
{
    const QByteArray& method = request.http.method;
    const QByteArray& path = request.http.path;
    if (path == "/sync/hello" && method == "GET") {
        JsonValue::Object hello{
            {QStringLiteral("protocolVersion"), kSyncProtocolVersion},
            {QStringLiteral("minSupportedVersion"), kSyncProtocolVersion},
            {QStringLiteral("deviceId"), request.serverDeviceId},
            {QStringLiteral("deviceName"), request.serverDeviceName},
        };
        JsonValue json = std::move(hello);
        co_await sendEncrypted(request, std::move(json));
        co_return;
    }
    if (path == "/sync/manifest" && method == "GET") {
        SyncManifest manifest;
        manifest.deviceId = request.serverDeviceId;
        std::vector<ManifestEntry> entries = co_await request.repository->buildManifest();
        manifest.entries = std::move(entries);
        JsonValue json = manifest.toJson();
        co_await sendEncrypted(request, std::move(json));
        co_return;
    }
    if (path == "/sync/plan" && method == "POST") {
        QByteArray plaintext;
        std::optional<QString> refusal;
        try {
            QByteArray body = co_await readBody(request.connection, request.bodyTime);
            const QByteArray ad = request.associatedData(QStringLiteral("c2s"));
            QByteArray opened = co_await request.cipher->decrypt(body, ad);
            plaintext = std::move(opened);
        } catch (const SyncRejection& e) {
            refusal = e.message();
        } catch (const SyncCryptoError& e) {
            refusal = e.message();
        }
        if (refusal) {
            sendError(request.connection, 400, *refusal);
            co_return;
        }
        SyncManifest phone;
        try {
            phone = SyncManifest::fromBytes(plaintext);
        } catch (const SyncRejection& e) {
            refusal = e.message();
        }
        if (refusal) {
            sendError(request.connection, 400, *refusal);
            co_return;
        }
        const LocalIndex local = co_await request.repository->localIndex();
        const QSet<QString> erased = co_await request.repository->erasedClientIds();
        JsonValue plan = computePlan(local, phone, erased).toJson();
        co_await sendEncrypted(request, std::move(plan));
        co_return;
    }
    if (path.startsWith(kItemPrefix)) {
        const QString id = QUrl::fromPercentEncoding(path.mid(kItemPrefix.size()));
        if (id.isEmpty()) {
            sendError(request.connection, 400, kNoId);
            co_return;
        }
        if (method == "GET") {
            co_await sendItem(server, std::move(request), id);
            co_return;
        }
        if (method == "PUT") {
            co_await receiveItem(server, std::move(request), id);
            co_return;
        }
    }
    sendError(request.connection, 404, QStringLiteral("Nieznany zasób: ") + request.path());
}

QCoro::Task<void> SyncServer::sendEncrypted(Request request, JsonValue json)
{
    const QByteArray plaintext = writeJson(json);
    const QByteArray ad = request.associatedData(QStringLiteral("s2c"));
    QByteArray envelope = co_await request.cipher->encrypt(plaintext, ad);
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
    const QByteArray ad = request.associatedData(QStringLiteral("s2c"), meta);
    QByteArray envelope = co_await request.cipher->encrypt(item->payload, ad);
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
        if (expected && *expected > request.bodyLimit) {
            expected.reset();
        }
        auto stream = std::make_shared<EnvelopeStream>(request.cipher->opener(ad), expected,
                                                       request.repository->uploadStagingPath(meta));
        if (request.connection) {
            request.connection->streamBody(
                [stream](QByteArray piece) { stream->push(std::move(piece)); });
        }
        try {
            co_await waitForBody(request.connection, request.bodyTime);
        } catch (...) {
            stream->cancel();
            throw;
        }
        OpenedPayload opened = co_await stream->finish();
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
        staged.path.reset();
    } catch (const SyncRejection& e) {
        refusal = e.message();
    } catch (...) {
        failure = std::current_exception();
    }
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
