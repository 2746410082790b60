#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

QT_FORWARD_DECLARE_CLASS(QTcpSocket)

namespace welmora::sync {

// The limits of the listener. Over any of them the connection is closed
// without a reply, except the header size (answered through the server's
// refusal handler), the body size and the request time, which the sync
// server answers itself.
struct HttpLimits {
    // Request line and header fields together: the largest legal item meta
    // (two notes of 5000 and a text of 300 UTF-16 units, three UTF-8 bytes
    // each, in base64url) is under 48 KiB.
    qsizetype headerBytes = 128 * 1024;
    qsizetype targetBytes = 4 * 1024;     // the request target alone
    qint64 bodyBytes = 64 * 1024 * 1024;  // 64 MiB
    int maxConnections = 32;              // open at the same time, from all addresses
    int maxPerAddress = 4;                // open at the same time from one address
    // Kept for the reserved address (the bound phone) out of maxConnections;
    // that address may hold this many, every other one maxPerAddress.
    int reservedConnections = 8;
    std::chrono::milliseconds headerTime{10'000};   // from connecting to the end of the header
    std::chrono::milliseconds requestTime{60'000};  // from the header to the reply
};

// One parsed request line and header. Header names are lower case.
struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as received
    QByteArray path;    // the target without its query, percent-encoding kept
    QHash<QByteArray, QByteArray> headers;
    std::optional<qint64> contentLength;

    std::optional<QByteArray> header(const QByteArray& lowerName) const;
};

// One connection that carries one request. The request line and header are
// parsed as they arrive; the body is collected while the handler runs. Every
// reply closes the connection. After the first reply, later ones are dropped.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    HttpConnection(QTcpSocket* socket, const HttpLimits& limits, QObject* parent);
    ~HttpConnection() override;

    const HttpRequest& request() const { return request_; }
    bool headerComplete() const { return headerDone_; }
    bool bodyComplete() const { return messageDone_; }
    bool bodyTooLarge() const { return tooLarge_; }
    // The request line and header went over their limit.
    bool headerTooLarge() const { return headerTooLarge_; }
    // Body bytes received so far.
    qint64 bodyReceived() const;
    const QHostAddress& peerAddress() const { return peer_; }
    // The connection broke or the data could not be parsed.
    bool failed() const { return failed_; }
    bool hasResponded() const { return responded_; }
    QByteArray takeBody();
    // From now on the body is handed to `sink` piece by piece, in order, as
    // it arrives, instead of being collected: what arrived so far at once,
    // the rest with each read. Nothing more reaches it once the body is over
    // the limit, a reply was sent or the connection ended.
    using BodySink = std::function<void(QByteArray)>;
    void streamBody(BodySink sink);

    // Sends the reply and closes the connection once it is written: at once
    // when the whole request is in, otherwise once the rest of an announced
    // body has been read and dropped (at most a moment later). Does nothing
    // when a reply was already sent or the connection is gone.
    void respond(int status, const QByteArray& contentType, const QByteArray& body,
                 const std::vector<std::pair<QByteArray, QByteArray>>& extraHeaders = {});
    // Drops the connection at once.
    void abort();

signals:
    // The header is complete: the handler may start.
    void headerReady();
    // The header went over its limit: a refusal may be sent now; without one
    // the connection is dropped.
    void headerRefused();
    // More of the body arrived, the body is complete, or the connection ended.
    void progressed();
    // The connection is finished; it deletes itself after this.
    void finished();

private:
    void onReadyRead();
    void feed();
    void fail();
    void refuseHeader();
    // Takes the parsed header into the request and announces it; false when
    // the connection ended with it (a target over the limit, or the handler
    // closed it).
    bool takeHeader();
    void finish();
    void dropBody();
    void closeWhenDrained();
    // Half-closes the connection once the reply has left.
    void endSendingWhenWritten();

    struct Parser;
    QTcpSocket* socket_;
    QHostAddress peer_;
    HttpLimits limits_;
    std::unique_ptr<Parser> parser_;
    QByteArray pending_;
    qsizetype headerReceived_ = 0;  // taken by the parser before the header ended
    HttpRequest request_;
    QTimer headerTimer_;
    bool headerDone_ = false;
    bool messageDone_ = false;
    bool tooLarge_ = false;
    bool headerTooLarge_ = false;
    bool failed_ = false;
    bool responded_ = false;
    bool draining_ = false;
    bool finished_ = false;
};

// The body could not be collected in time.
class BodyTimeout : public std::runtime_error {
public:
    BodyTimeout() : std::runtime_error("Przekroczono limit czasu odbierania treści żądania.") {}
};

// The connection ended before the body was complete.
class ConnectionLost : public std::runtime_error {
public:
    ConnectionLost() : std::runtime_error("Połączenie zostało przerwane.") {}
};

// Waits until the connection's whole body has arrived, at most `timeout`.
// SyncRejection when it is larger than the limit, BodyTimeout, ConnectionLost.
QCoro::Task<QByteArray> readBody(QPointer<HttpConnection> connection,
                                 std::chrono::milliseconds timeout);
// The same wait for a body that is streamed (streamBody), which keeps nothing.
QCoro::Task<void> waitForBody(QPointer<HttpConnection> connection,
                              std::chrono::milliseconds timeout);

}  // namespace welmora::sync
