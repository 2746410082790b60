/*
 * Runs the HTTP side of the sync for one phone at a time: it opens a listener, creates a pairing
 * session, checks the headers of requests and routes them to the repository. A request passes
 * through onRequest, authenticate, handleRequest and route, and takes along shared copies of the
 * session and repository. Handling is asynchronous and may outlast the server or the connection,
 * so both are held through guarded pointers and tested before use. The session state, meaning the
 * bound device, its start time and the last counter, is changed in authenticate without any
 * suspension.
 */
#include "sync/core/SyncServer.h"

#include "sync/core/SyncServerRequest.h"

#include "store/records/ErrorText.h"
#include "store/sql/Background.h"
#include "sync/core/EnvelopeStream.h"
#include "sync/core/FailureText.h"
#include "sync/core/SyncErrors.h"

#include <QSysInfo>
#include <QUrl>

namespace welmora::sync {

using store::DateTime;

namespace {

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
const QString kHeaderTooLarge =
    QStringLiteral("Nagłówek żądania przekracza dopuszczalny rozmiar (128 KB).");

}  // namespace

QString defaultComputerName()
{
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? QStringLiteral("Komputer") : name;
}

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
    // Qt needs the type registered at run time to carry the event through a queued connection.
    qRegisterMetaType<SyncServerEvent>();
}

SyncServer::~SyncServer()
{
    // Does nothing more if stop has run already, because the server pointer is null by then.
    closeServer();
}

std::optional<PairingSession> SyncServer::session() const
{
    // There is no session until start has derived the cipher, and none again after the server is
    // closed.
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
    // Port 0 lets the system choose a free port. The chosen one is read back with http->port() for
    // the pairing data, so listening has to come first.
    if (!http->listen(bindAddress, 0)) {
        // Copied before the delete, since the text belongs to the object being destroyed.
        const QString reason = http->errorString();
        delete http;
        throw SyncServerStateError(QStringLiteral("Nie można nasłuchiwać na porcie: ") + reason);
    }
    // Set before the first suspension, so a second start is refused while the key is still being
    // derived, and a stop in that time can be noticed afterwards.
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
    // Published only once the cipher is in place. A request that arrives earlier is answered with
    // kNotRunning by authenticate.
    session_ = session;
    // A copy: GCC 12 moves from the operand of co_return even when it is a member.
    PairingSession shown = session->pairing;
    co_return shown;
}

QCoro::Task<void> SyncServer::stop()
{
    closeServer();
    // Requests still being handled can finish after the stop; with this flag down, emitEvent drops
    // what they report.
    eventsOpen_ = false;
    co_return;
}

void SyncServer::closeServer()
{
    // Drops only the server's own reference. A request already past authenticate holds the session
    // itself and can still use its cipher.
    session_.reset();
    HttpServer* http = http_;
    // Cleared before close, so code that runs during the closing already sees a stopped server.
    // Deletion is deferred because the call may come from one of the HTTP server's own handlers.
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

// Static and given a guarded pointer, because a request may have something to report after the
// server is gone.
void SyncServer::emitEvent(const QPointer<SyncServer>& server, SyncServerEventKind kind,
                           const QString& text)
{
    if (server && server->eventsOpen_) {
        emit server->serverEvent(SyncServerEvent{kind, text});
    }
}

// Sent as plain JSON and not through sendEncrypted, so it also works for a request that was
// refused before it was given a cipher.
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
    // Both the request timer and a BodyTimeout lead here. Once a reply has gone out, the later of
    // the two neither reports nor answers again.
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
    // The timer is a child of the connection and disappears with it, so it cannot fire for a
    // connection that no longer exists.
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
    // Runs to its end before the next request can be looked at, so counters are compared in the
    // order in which requests reach this function.
    if (const std::optional<QString> reason = authenticate(request)) {
        sendError(connection, 401, *reason);
        return;
    }
    // The returned task is not awaited, so no caller would see an exception from it; handleRequest
    // therefore catches everything itself.
    handleRequest(self, std::move(request));
}

// Returns the reason for a refusal, or none on success. The order matters: token, device and
// counter format are checked before the session is bound, so a request with a wrong token cannot
// claim it.
std::optional<QString> SyncServer::authenticate(Request& request)
{
    const std::shared_ptr<Session> session = session_;
    if (!session || !session->cipher) {
        return kNotRunning;
    }
    const std::optional<QByteArray> token = request.http.header("x-sync-token");
    // Compared in constant time, so the duration does not reveal how much of the token was right.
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
    // A missing header becomes an empty text that does not parse, so it is refused like zero or a
    // negative number.
    if (!parsed || counter < 1) {
        return kBadCounter;
    }
    const DateTime now = clock_.now();
    QPointer<SyncServer> self(this);
    // The first request with valid headers binds the session to its device. The expiry of the
    // pairing code counts only up to that point; afterwards the session time, measured from the
    // binding, applies.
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
    // Counters must rise but may skip. After 7, both 7 and 5 are refused; 9 is accepted, and an 8
    // arriving after it is refused.
    if (counter <= session->lastCounter) {
        emitEvent(self, SyncServerEventKind::error,
                  QStringLiteral("Odrzucono próbę powtórzenia żądania (licznik %1).").arg(counter));
        return kReplay;
    }
    // Recorded before the request is handled, so a request that fails later still uses up its
    // counter and a retry needs a higher one.
    session->lastCounter = counter;
    request.session = session;
    request.cipher = session->cipher;
    request.phoneDeviceId = device;
    request.counter = counter;
    return std::nullopt;
}

QCoro::Task<void> SyncServer::handleRequest(QPointer<SyncServer> server, Request request)
{
    // Copied first, because the request is moved into route and the error paths below still need
    // the connection.
    const QPointer<HttpConnection> connection = request.connection;
    std::exception_ptr failure;
    try {
        co_await route(server, std::move(request));
    } catch (const BodyTimeout&) {
        timedOut(server, connection);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure after the reply has gone out, or after the connection is lost, is neither reported
    // nor answered.
    if (failure && connection && !connection->hasResponded()) {
        emitEvent(server, SyncServerEventKind::error,
                  QStringLiteral("Błąd obsługi żądania: ") + describeFailure(failure));
        sendError(connection, 500, kServerFailure);
    }
}

QCoro::Task<void> SyncServer::route(QPointer<SyncServer> server, Request request)
{
    // These references point into the request held by this coroutine, so they must not be read
    // once it has been moved on to sendItem or receiveItem.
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
        // Set by a body that is refused, cannot be decrypted or does not read as a manifest, and
        // answered with 400. Other failures, a body timeout among them, go up to handleRequest.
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
        // Keeps erased clients out of the plan, so the phone is not asked for items that the
        // import would refuse.
        const QSet<QString> erased = co_await request.repository->erasedClientIds();
        JsonValue plan = computePlan(local, phone, erased).toJson();
        co_await sendEncrypted(request, std::move(plan));
        co_return;
    }
    if (path.startsWith(kItemPrefix)) {
        // The id is a decoded copy, so it stays valid after the request is moved: /sync/item/a%20b
        // gives the id "a b".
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
    // Also reached by a known path with another method, such as DELETE on an item, so that too is
    // answered with 404.
    sendError(request.connection, 404, QStringLiteral("Nieznany zasób: ") + request.path());
}

}  // namespace welmora::sync
