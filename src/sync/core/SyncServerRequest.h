#pragma once

// The session and the request of SyncServer, shared by SyncServer.cpp and
// SyncServerItems.cpp. Not for use outside the server.

#include "sync/core/SyncServer.h"

#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

namespace welmora::sync {

struct SyncServer::Session {
    PairingSession pairing;
    std::optional<SessionCipher> cipher;
    std::optional<QString> boundDeviceId;
    std::optional<QHostAddress> boundAddress;  // keeps its connection slots
    std::optional<store::DateTime> boundAt;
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

}  // namespace welmora::sync
