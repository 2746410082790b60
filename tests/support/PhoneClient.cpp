/*
 * Plays the phone's side of the sync protocol against a server on 127.0.0.1. A call is first
 * prepared: it takes the next counter value, seals its body under a key derived from the token,
 * and becomes finished request bytes. Sending passes those bytes to a socket, polls until the
 * reply is complete, and opens a 200 reply with the method, path and count kept from the request.
 * The two halves are separate, so a caller can hold a prepared call and send it later.
 */
#include "support/PhoneClient.h"

#include "sync/core/SignalWait.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <chrono>
#include <memory>

namespace welmora::test {

namespace {

unsigned char* u(QByteArray& b)
{
    return reinterpret_cast<unsigned char*>(b.data());
}
const unsigned char* u(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// Splits a complete HTTP reply; status 0 when it is not complete.
PhoneReply parseReply(const QByteArray& bytes)
{
    PhoneReply reply;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0) {
        return reply;
    }
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            // Names are stored in lower case because the lookups below and in send() use lower
            // case, whatever case the server writes.
            reply.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                 lines[i].mid(colon + 1).trimmed());
        }
    }
    // Without a Content-Length the value is -1 and whatever has arrived counts as the whole body.
    // With 10 declared, 7 received bytes are still incomplete, and of 12 the last 2 are cut off.
    const qint64 length = reply.headers.value("content-length", "-1").toLongLong();
    reply.body = bytes.mid(end + 4);
    if (length >= 0 && reply.body.size() < length) {
        return PhoneReply{};
    }
    reply.body.truncate(length >= 0 ? length : reply.body.size());
    // "HTTP/1.1 200 OK" gives 200. A non-zero status is what tells rawSlow() to stop reading, so
    // it is set only once the body is known to be complete.
    reply.status = status.value(1).toInt();
    return reply;
}

}  // namespace

QJsonObject PhoneReply::json() const
{
    // A 200 reply is read from the text that send() decrypted, other statuses straight from the
    // body. Text that is no JSON object, or a 200 that was not opened, gives an empty object.
    return QJsonDocument::fromJson(status == 200 ? plaintext : body).object();
}

PhoneClient::PhoneClient(const QString& qrText, QString device) : deviceId(std::move(device))
{
    // Text that is not a JSON object leaves the token empty and the port 0.
    const QJsonObject qr = QJsonDocument::fromJson(qrText.toUtf8()).object();
    token = qr.value(QStringLiteral("t")).toString();
    port = static_cast<quint16>(qr.value(QStringLiteral("p")).toInt());
}

QByteArray PhoneClient::sessionKey() const
{
    // HKDF with SHA-256 gives the same 32 bytes for the same token, so prepare() and send() can
    // each derive the key anew. Changing the salt, the info or the token yields another key, and
    // envelopes sealed under the old one no longer open.
    const QByteArray ikm = token.toUtf8();
    const QByteArray salt = "wlm-sync-v1-salt-2026";
    const QByteArray info = "wlm-sync-v1-session-key";
    QByteArray key(32, '\0');
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    size_t length = 32;
    EVP_PKEY_derive_init(ctx);
    EVP_PKEY_CTX_set_hkdf_md(ctx, EVP_sha256());
    EVP_PKEY_CTX_set1_hkdf_salt(ctx, u(salt), static_cast<int>(salt.size()));
    EVP_PKEY_CTX_set1_hkdf_key(ctx, u(ikm), static_cast<int>(ikm.size()));
    EVP_PKEY_CTX_add1_hkdf_info(ctx, u(info), static_cast<int>(info.size()));
    EVP_PKEY_derive(ctx, u(key), &length);
    EVP_PKEY_CTX_free(ctx);
    return key;
}

QByteArray PhoneClient::seal(const QByteArray& key, const QByteArray& plain, const QByteArray& ad)
{
    // The key is the same for all messages under one token, and GCM breaks down when a nonce
    // repeats under a key, so each envelope draws a new random one.
    QByteArray nonce(12, '\0');
    RAND_bytes(u(nonce), 12);
    // The envelope is the 12-byte nonce, the ciphertext (as long as the plaintext) and the 16-byte
    // tag: 5 bytes of plaintext become 33.
    QByteArray out(plain.size() + 16, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, u(key), u(nonce));
    // A null output buffer marks this input as associated data, which is authenticated but not
    // encrypted; it has to go in before the plaintext.
    EVP_EncryptUpdate(ctx, nullptr, &n, u(ad), static_cast<int>(ad.size()));
    EVP_EncryptUpdate(ctx, u(out), &n, u(plain), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, u(out) + plain.size(), &n);
    // The tag exists only after the final step, and goes right behind the ciphertext.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, u(out) + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    return nonce + out;
}

std::optional<QByteArray> PhoneClient::open(const QByteArray& key, const QByteArray& envelope,
                                            const QByteArray& ad)
{
    // 28 is nonce plus tag, so an envelope of exactly that size holds an empty plaintext.
    if (envelope.size() < 28) {
        return std::nullopt;
    }
    const QByteArray nonce = envelope.left(12);
    const QByteArray cipher = envelope.mid(12, envelope.size() - 28);
    QByteArray tag = envelope.right(16);
    QByteArray plain(cipher.size(), '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, u(key), u(nonce));
    EVP_DecryptUpdate(ctx, nullptr, &n, u(ad), static_cast<int>(ad.size()));
    EVP_DecryptUpdate(ctx, u(plain), &n, u(cipher), static_cast<int>(cipher.size()));
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, u(tag));
    // The final step compares the tag set just before it. Until it returns 1 the decrypted bytes
    // are unverified, so a mismatch in key, associated data or ciphertext gives nullopt instead of
    // them.
    const int ok = EVP_DecryptFinal_ex(ctx, u(plain) + plain.size(), &n);
    EVP_CIPHER_CTX_free(ctx);
    if (ok != 1) {
        return std::nullopt;
    }
    return plain;
}

QByteArray PhoneClient::associatedData(const QByteArray& method, const QByteArray& path,
                                       const QString& device, const char* direction, qint64 count,
                                       const QString& extra)
{
    // An example is "GET|/sync/item/a|p1|s2c|7|", where an empty extra still leaves its bar. The
    // direction keeps a request from passing as a reply, and the count ties a reply to its own
    // request.
    return method + '|' + path + '|' + device.toUtf8() + '|' + direction + '|' +
           QByteArray::number(count) + '|' + extra.toUtf8();
}

QCoro::Task<PhoneReply> PhoneClient::raw(QByteArray requestBytes, int timeoutMs) const
{
    PhoneReply reply = co_await rawSlow(requestBytes, QByteArray(), 0, timeoutMs);
    co_return reply;
}

QCoro::Task<PhoneReply> PhoneClient::rawSlow(QByteArray first, QByteArray rest, int pauseMs,
                                             int timeoutMs) const
{
    using namespace std::chrono;
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    // One deadline covers both connecting and the exchange.
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    // The state also changes on the way to a connection, so it is checked again after each wait. A
    // refused connection or a passed deadline returns a reply with status 0.
    while (socket->state() != QAbstractSocket::ConnectedState) {
        co_await sync::waitForSignal(socket.get(), &QTcpSocket::stateChanged, milliseconds(50));
        if (socket->state() == QAbstractSocket::UnconnectedState ||
            steady_clock::now() > deadline) {
            co_return PhoneReply{};
        }
    }
    socket->write(first);
    const auto restAt = steady_clock::now() + milliseconds(pauseMs);
    bool restSent = rest.isEmpty();
    QByteArray received;
    PhoneReply reply;
    while (steady_clock::now() < deadline) {
        // The short wait at the loop's end lets this check run even when no bytes arrive. If a
        // complete reply comes before the pause is over, the loop ends and the rest is never sent.
        if (!restSent && steady_clock::now() >= restAt &&
            socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(rest);
            restSent = true;
        }
        received += socket->readAll();
        reply = parseReply(received);
        if (reply.status != 0 || socket->state() == QAbstractSocket::UnconnectedState) {
            break;
        }
        co_await sync::waitForSignal(socket.get(), &QTcpSocket::readyRead, milliseconds(20));
    }
    // Picks up bytes that arrived as the loop ended; if the reply is still incomplete, its status
    // is 0.
    received += socket->readAll();
    reply = parseReply(received);
    co_return reply;
}

std::vector<std::pair<QByteArray, QByteArray>> PhoneClient::authHeaders(qint64 count) const
{
    return {{"x-sync-token", token.toUtf8()},
            {"x-sync-device", deviceId.toUtf8()},
            {"x-sync-counter", QByteArray::number(count)}};
}

QByteArray PhoneClient::build(const QByteArray& method, const QByteArray& path,
                              const std::optional<QByteArray>& body,
                              std::vector<std::pair<QByteArray, QByteArray>> headers) const
{
    QByteArray out = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
    }
    // No body means no Content-Length header, while an empty body announces 0.
    if (body) {
        out += "Content-Length: " + QByteArray::number(body->size()) + "\r\n";
    }
    out += "\r\n";
    if (body) {
        out += *body;
    }
    return out;
}

PhoneClient::PreparedCall PhoneClient::prepare(QByteArray method, QByteArray path,
                                               std::optional<QByteArray> plainBody,
                                               std::optional<QString> meta)
{
    // Taken once and used for the header, the associated data and the later reply. Since it is
    // stored in the prepared call, preparing another call before this one is sent does not disturb
    // it.
    const qint64 count = ++counter;
    const QByteArray key = sessionKey();
    auto headers = authHeaders(count);
    if (meta) {
        // The header carries Latin-1 but the associated data UTF-8. The two agree only for ASCII,
        // which is what encodeMeta() returns.
        headers.emplace_back("x-sync-meta", meta->toLatin1());
    }
    std::optional<QByteArray> body;
    if (plainBody) {
        body = seal(key, *plainBody,
                    associatedData(method, path, deviceId, "c2s", count, meta.value_or(QString())));
    }
    QByteArray bytes = build(method, path, body, headers);
    return PreparedCall{std::move(method), std::move(path), count, std::move(bytes)};
}

QCoro::Task<PhoneReply> PhoneClient::send(PreparedCall prepared)
{
    // The client must outlive this task, as the token and device id are read again after the wait.
    PhoneReply reply = co_await raw(prepared.bytes);
    if (reply.status == 200) {
        const QString replyMeta = QString::fromLatin1(reply.headers.value("x-sync-meta"));
        const auto plain = open(sessionKey(), reply.body,
                                associatedData(prepared.method, prepared.path, deviceId, "s2c",
                                               prepared.count, replyMeta));
        // Tells a reply that failed to open from one whose plaintext is really empty, since both
        // leave plaintext empty.
        reply.opened = plain.has_value();
        reply.plaintext = plain.value_or(QByteArray());
    }
    co_return reply;
}

QCoro::Task<PhoneReply> PhoneClient::call(QByteArray method, QByteArray path,
                                          std::optional<QByteArray> plainBody,
                                          std::optional<QString> meta)
{
    PreparedCall prepared =
        prepare(std::move(method), std::move(path), std::move(plainBody), std::move(meta));
    PhoneReply reply = co_await send(std::move(prepared));
    co_return reply;
}

QCoro::Task<PhoneReply> PhoneClient::plan(QJsonObject phoneManifest)
{
    const QByteArray json = QJsonDocument(phoneManifest).toJson(QJsonDocument::Compact);
    PhoneReply reply = co_await call("POST", "/sync/plan", json);
    co_return reply;
}

QCoro::Task<PhoneReply> PhoneClient::getItem(QString id)
{
    // Encoding keeps an id within one path segment: "a/b" becomes "a%2Fb". The encoded path is
    // also the one in the associated data.
    const QByteArray path = "/sync/item/" + percentEncoded(id).toLatin1();
    PhoneReply reply = co_await call("GET", path);
    co_return reply;
}

PhoneClient::PreparedCall PhoneClient::preparePut(QString id, QJsonObject meta,
                                                  const QByteArray& payload)
{
    // The hash is taken over the plain payload, before sealing, and replaces one the caller gave.
    // With an empty payload the caller's contentHash, if there is one, stays.
    if (!payload.isEmpty()) {
        unsigned char digest[32];
        unsigned int length = 0;
        EVP_Digest(payload.constData(), static_cast<size_t>(payload.size()), digest, &length,
                   EVP_sha256(), nullptr);
        meta.insert(
            QStringLiteral("contentHash"),
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), 32).toHex()));
    }
    meta.insert(QStringLiteral("byteSize"), payload.size());
    const QByteArray path = "/sync/item/" + percentEncoded(id).toLatin1();
    // Encoded only after hash and size are in, because this exact text is both sent as the header
    // and bound to the sealed body.
    const QString encoded = encodeMeta(meta);
    return prepare("PUT", path, payload, encoded);
}

QCoro::Task<PhoneReply> PhoneClient::putItem(QString id, QJsonObject meta, QByteArray payload)
{
    PreparedCall prepared = preparePut(std::move(id), std::move(meta), payload);
    PhoneReply reply = co_await send(std::move(prepared));
    co_return reply;
}

QString PhoneClient::percentEncoded(const QString& id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString PhoneClient::encodeMeta(const QJsonObject& meta)
{
    return QString::fromLatin1(
        QJsonDocument(meta).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding));
}

QJsonObject PhoneClient::decodeMeta(const QByteArray& header)
{
    // Input that does not decode to a JSON object gives an empty object.
    return QJsonDocument::fromJson(QByteArray::fromBase64(header, QByteArray::Base64UrlEncoding))
        .object();
}

}  // namespace welmora::test
