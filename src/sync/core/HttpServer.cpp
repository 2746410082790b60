#include "sync/core/HttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace welmora::sync {
namespace {

// After a request with a body this large, the memory it freed is handed back
// to the system once the server has been quiet for a moment.
constexpr qint64 kTrimAfterBytes = 1024 * 1024;
constexpr std::chrono::milliseconds kTrimDelay{250};
// Connections waiting in the system's queue before they are taken: a burst
// of connections from one host must not fill it for everyone else.
constexpr int kListenBacklog = 256;

}  // namespace

HttpServer::HttpServer(HttpLimits limits, Handler handler, QObject* parent)
    : QObject(parent),
      limits_(limits),
      handler_(std::move(handler)),
      listener_(new QTcpServer(this))
{
    connect(listener_, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
    trimTimer_.setSingleShot(true);
    trimTimer_.setInterval(kTrimDelay);
    connect(&trimTimer_, &QTimer::timeout, this, [] {
#ifdef __GLIBC__
        // glibc keeps what large requests freed (pieces from several
        // threads' arenas) unless asked; trimming walks every arena, so it
        // runs off the event loop.
        QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
    });
}

HttpServer::~HttpServer()
{
    close();
}

bool HttpServer::listen(const QHostAddress& address, quint16 port)
{
    listener_->setListenBacklogSize(kListenBacklog);
    return listener_->listen(address, port);
}

quint16 HttpServer::port() const
{
    return listener_->serverPort();
}

QString HttpServer::errorString() const
{
    return listener_->errorString();
}

void HttpServer::close()
{
    listener_->close();
    const QSet<HttpConnection*> open = connections_;
    connections_.clear();
    perAddress_.clear();
    for (HttpConnection* connection : open) {
        connection->abort();
    }
}

bool HttpServer::admits(const QHostAddress& peer) const
{
    const int fromPeer = perAddress_.value(peer);
    const int total = static_cast<int>(connections_.size());
    const std::optional<QHostAddress> reserved =
        reservation_ ? reservation_() : std::optional<QHostAddress>();
    if (!reserved) {
        return fromPeer < limits_.maxPerAddress && total < limits_.maxConnections;
    }
    if (*reserved == peer) {
        return fromPeer < limits_.reservedConnections;
    }
    // Every other address shares what the reservation leaves.
    const int others = total - perAddress_.value(*reserved);
    const int shared = std::max(1, limits_.maxConnections - limits_.reservedConnections);
    return fromPeer < limits_.maxPerAddress && others < shared;
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        if (!admits(peer)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new HttpConnection(socket, limits_, this);
        connections_.insert(connection);
        perAddress_[peer] += 1;
        connect(connection, &HttpConnection::finished, this,
                [this, connection] { onFinished(connection); });
        connect(connection, &HttpConnection::headerReady, this,
                [this, connection] { handler_(QPointer<HttpConnection>(connection)); });
        connect(connection, &HttpConnection::headerRefused, this, [this, connection] {
            if (refusal_) {
                refusal_(QPointer<HttpConnection>(connection));
            }
        });
    }
}

void HttpServer::onFinished(HttpConnection* connection)
{
    if (!connections_.remove(connection)) {
        return;  // dropped by close()
    }
    const auto it = perAddress_.find(connection->peerAddress());
    if (it != perAddress_.end() && --*it <= 0) {
        perAddress_.erase(it);
    }
    if (connection->bodyReceived() >= kTrimAfterBytes) {
        // Restarted by every large request that ends, so it runs once the
        // uploads are over, not between them.
        trimTimer_.start();
    }
}

}  // namespace welmora::sync
