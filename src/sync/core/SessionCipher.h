#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace welmora::sync {

// The two fixed labels of the session key derivation; the phone uses the same.
inline constexpr char kHkdfSalt[] = "wlm-sync-v1-salt-2026";
inline constexpr char kHkdfInfo[] = "wlm-sync-v1-session-key";

inline constexpr int kNonceLength = 12;
inline constexpr int kTagLength = 16;
inline constexpr int kEnvelopeOverhead = kNonceLength + kTagLength;

// SHA-256 in lower-case hex, by OpenSSL (several times faster than Qt's own
// implementation, which matters for photos of several megabytes).
QString sha256Hex(const QByteArray& bytes);

// HKDF (RFC 5869) with HMAC-SHA256.
QByteArray hkdfSha256(const QByteArray& inputKey, const QByteArray& salt, const QByteArray& info,
                      int length);
// `count` bytes from OpenSSL's secure random source.
QByteArray secureRandomBytes(int count);

// AES-256-GCM with a 16-byte tag: nonce, ciphertext and tag as one envelope.
QByteArray gcmSeal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext,
                   const QByteArray& associatedData);
// Opens an envelope of gcmSeal; SyncCryptoError when it is too short or does
// not verify.
QByteArray gcmOpen(const QByteArray& key, const QByteArray& envelope,
                   const QByteArray& associatedData);

// The encryption of one sync session: an AES-256 key derived from the pairing
// token alone. It only reads its key, so any number of requests may use it at
// the same time. The key never leaves the object.
class SessionCipher {
public:
    // The session key of a token (the token's UTF-8 bytes through HKDF).
    static SessionCipher deriveNow(const QString& token);
    static QCoro::Task<SessionCipher> derive(QString token);

    ~SessionCipher();
    SessionCipher(const SessionCipher&) = default;
    SessionCipher& operator=(const SessionCipher&) = default;

    // A fresh random nonce for every message.
    QByteArray encryptNow(const QByteArray& plaintext, const QByteArray& associatedData) const;
    QByteArray decryptNow(const QByteArray& envelope, const QByteArray& associatedData) const;

    // The same on a worker thread, so a large body does not hold up the
    // event loop.
    QCoro::Task<QByteArray> encrypt(QByteArray plaintext, QByteArray associatedData) const;
    QCoro::Task<QByteArray> decrypt(QByteArray envelope, QByteArray associatedData) const;

private:
    explicit SessionCipher(QByteArray key) : key_(std::move(key)) {}
    QByteArray key_;
};

// "method|path|device|direction|counter|extra" as UTF-8.
QByteArray buildAssociatedData(qint64 counter, const QString& deviceId, const QString& direction,
                               const QString& method, const QString& path,
                               const QString& extra = {});

// Compares two texts in time that depends only on their lengths.
bool constantTimeEquals(const QString& a, const QString& b);

}  // namespace welmora::sync
