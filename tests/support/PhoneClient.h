#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace welmora::test {

// One HTTP reply as the phone sees it.
struct PhoneReply {
    int status = 0;                         // 0: the connection closed without a reply
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
    QByteArray plaintext;  // the opened envelope of a 200 reply
    bool opened = false;   // the envelope verified

    // The body (error replies) or the plaintext (200) as a JSON object.
    QJsonObject json() const;
    QString error() const { return json().value(QStringLiteral("error")).toString(); }
};

// A stand-in for the phone application, written from the wire format alone:
// its own HKDF and AES-GCM on OpenSSL, Qt's JSON, and plain HTTP/1.1 over a
// socket to 127.0.0.1. It sends what the phone sends and checks nothing
// beyond what it is asked to.
class PhoneClient {
public:
    // Reads the pairing QR text: token and port (host is replaced by 127.0.0.1).
    explicit PhoneClient(const QString& qrText, QString deviceId = QStringLiteral("phone-1"));

    QString token;
    quint16 port = 0;
    QString deviceId;
    qint64 counter = 0;

    // The HKDF of the token with the two labels: the session key.
    QByteArray sessionKey() const;
    static QByteArray seal(const QByteArray& key, const QByteArray& plain, const QByteArray& ad);
    static std::optional<QByteArray> open(const QByteArray& key, const QByteArray& envelope,
                                          const QByteArray& ad);
    static QByteArray associatedData(const QByteArray& method, const QByteArray& path,
                                     const QString& device, const char* direction, qint64 counter,
                                     const QString& extra = {});

    // A plain request: bytes as given.
    QCoro::Task<PhoneReply> raw(QByteArray requestBytes, int timeoutMs = 20000) const;
    // Sends `first`, then, unless a reply came meanwhile, `rest` after `pauseMs`.
    QCoro::Task<PhoneReply> rawSlow(QByteArray first, QByteArray rest, int pauseMs,
                                    int timeoutMs = 20000) const;

    // An authenticated request with the next counter: the body (when given)
    // is sealed with the request's associated data and the reply opened.
    QCoro::Task<PhoneReply> call(QByteArray method, QByteArray path,
                                 std::optional<QByteArray> plainBody = std::nullopt,
                                 std::optional<QString> meta = std::nullopt);

    // A call split in two: its request built and sealed (the phone's own
    // work, with the next counter), then sent and its reply opened.
    struct PreparedCall {
        QByteArray method;
        QByteArray path;
        qint64 count = 0;
        QByteArray bytes;
    };
    PreparedCall prepare(QByteArray method, QByteArray path,
                         std::optional<QByteArray> plainBody = std::nullopt,
                         std::optional<QString> meta = std::nullopt);
    QCoro::Task<PhoneReply> send(PreparedCall prepared);
    // The prepared call of putItem.
    PreparedCall preparePut(QString id, QJsonObject meta, const QByteArray& payload);

    // The request bytes of `call`, for tests that change them.
    QByteArray build(const QByteArray& method, const QByteArray& path,
                     const std::optional<QByteArray>& body,
                     std::vector<std::pair<QByteArray, QByteArray>> headers) const;
    std::vector<std::pair<QByteArray, QByteArray>> authHeaders(qint64 count) const;

    QCoro::Task<PhoneReply> hello() { return call("GET", "/sync/hello"); }
    QCoro::Task<PhoneReply> manifest() { return call("GET", "/sync/manifest"); }
    QCoro::Task<PhoneReply> plan(QJsonObject phoneManifest);
    QCoro::Task<PhoneReply> getItem(QString id);
    QCoro::Task<PhoneReply> putItem(QString id, QJsonObject meta, QByteArray payload);

    static QString percentEncoded(const QString& id);
    static QString encodeMeta(const QJsonObject& meta);
    static QJsonObject decodeMeta(const QByteArray& header);
};

}  // namespace welmora::test
