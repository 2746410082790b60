#pragma once

#include "sync/core/HttpConnection.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

QT_FORWARD_DECLARE_CLASS(QTcpServer)

namespace welmora::sync {

// The listener: accepts connections up to the limits (in all, per address,
// with slots kept for the reserved address) and hands each complete request
// header to the handler. Runs on the thread's event loop.
class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QPointer<HttpConnection>)>;
    // The address that keeps its slots, asked at each new connection; none
    // while nobody holds the reservation.
    using Reservation = std::function<std::optional<QHostAddress>()>;

    HttpServer(HttpLimits limits, Handler handler, QObject* parent = nullptr);
    // Answers a header over the limit (for example with 431); without it
    // such a connection is dropped.
    void setRefusalHandler(Handler handler) { refusal_ = std::move(handler); }
    void setReservation(Reservation reservation) { reservation_ = std::move(reservation); }
    ~HttpServer() override;

    // Port 0 lets the system choose; false when the address cannot be bound.
    bool listen(const QHostAddress& address, quint16 port = 0);
    quint16 port() const;
    QString errorString() const;
    // Stops listening and drops every open connection.
    void close();
    int openConnections() const { return static_cast<int>(connections_.size()); }
    int openConnections(const QHostAddress& peer) const { return perAddress_.value(peer); }

private:
    void onNewConnection();
    bool admits(const QHostAddress& peer) const;
    void onFinished(HttpConnection* connection);
    void releaseMemorySoon();

    HttpLimits limits_;
    Handler handler_;
    Handler refusal_;
    Reservation reservation_;
    QTcpServer* listener_;
    QSet<HttpConnection*> connections_;
    QHash<QHostAddress, int> perAddress_;
    QTimer trimTimer_;
};

}  // namespace welmora::sync
