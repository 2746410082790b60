#pragma once

#include "store/platform/Clock.h"
#include "store/records/Enums.h"
#include "sync/core/HttpServer.h"
#include "sync/core/SessionCipher.h"
#include "sync/core/SyncMessages.h"
#include "sync/core/SyncRepository.h"

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QObject>

#include <memory>
#include <optional>
#include <stdexcept>

namespace welmora::sync {

using store::SyncServerEventKind;

struct SyncServerEvent {
    SyncServerEventKind kind = SyncServerEventKind::error;
    QString text;
    bool operator==(const SyncServerEvent&) const = default;
};

// A request of the page that the server's state does not allow ("already
// running"); the message is Polish.
class SyncServerStateError : public std::runtime_error {
public:
    explicit SyncServerStateError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

struct SyncServerLimits {
    qint64 sessionSeconds = 2 * 60 * 60;  // after binding
    HttpLimits http;
};

// The computer's host name without surrounding white space, or "Komputer".
QString defaultComputerName();

// The local-network server through which one paired phone exchanges records
// and files. It runs on the event loop of its thread; requests overlap, and
// the authentication of one request (binding, counter) is never interleaved
// with another's. A server is started once; the page makes a new one for
// every pairing.
class SyncServer : public QObject {
    Q_OBJECT

public:
    using Limits = SyncServerLimits;

    SyncServer(std::shared_ptr<SyncRepository> repository, QString deviceId, QString deviceName,
               const store::Clock& clock, Limits limits = {}, QObject* parent = nullptr);
    SyncServer(std::shared_ptr<SyncRepository> repository, QString deviceId, QString deviceName,
               const store::Clock& clock, QObject* parent)
        : SyncServer(std::move(repository), std::move(deviceId), std::move(deviceName), clock,
                     Limits{}, parent)
    {
    }
    ~SyncServer() override;

    // Listens on `bindAddress` at a port the system chooses and returns the
    // pairing code with `host` in it. SyncServerStateError when running.
    QCoro::Task<PairingSession> start(QString host, QHostAddress bindAddress);
    // Ends the session, drops open connections and closes the event stream.
    QCoro::Task<void> stop();
    // Ends the session and drops open connections at once. Requests still
    // being handled keep what they authenticated with; their replies are lost.
    void closeServer();

    bool isRunning() const { return http_ != nullptr; }
    std::optional<PairingSession> session() const;
    const QString& deviceName() const { return deviceName_; }

signals:
    // Emitted only while the event stream is open (until stop).
    void serverEvent(const welmora::sync::SyncServerEvent& event);

private:
    struct Session;
    struct Request;

    void onRequest(QPointer<HttpConnection> connection);
    std::optional<QHostAddress> reservedAddress() const;
    // The reason to refuse, or none; binds and takes the counter on success.
    std::optional<QString> authenticate(Request& request);
    static QCoro::Task<void> handleRequest(QPointer<SyncServer> server, Request request);
    static QCoro::Task<void> route(QPointer<SyncServer> server, Request request);
    static QCoro::Task<void> sendItem(QPointer<SyncServer> server, Request request, QString id);
    static QCoro::Task<void> receiveItem(QPointer<SyncServer> server, Request request, QString id);
    static QCoro::Task<void> sendEncrypted(Request request, JsonValue json);
    static QCoro::Task<void> refuseItem(QPointer<SyncServer> server, Request request, QString id,
                                        QString reason);
    static void sendError(const QPointer<HttpConnection>& connection, int status,
                          const QString& message);
    static void emitEvent(const QPointer<SyncServer>& server, SyncServerEventKind kind,
                          const QString& text);
    static void timedOut(const QPointer<SyncServer>& server, const QPointer<HttpConnection>& c);

    std::shared_ptr<SyncRepository> repository_;
    QString deviceId_;
    QString deviceName_;
    const store::Clock& clock_;
    Limits limits_;
    HttpServer* http_ = nullptr;
    std::shared_ptr<Session> session_;
    bool eventsOpen_ = true;
};

}  // namespace welmora::sync

Q_DECLARE_METATYPE(welmora::sync::SyncServerEvent)
