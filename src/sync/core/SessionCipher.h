#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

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

// SHA-256 taken piece by piece; the digest of all pieces in lower-case hex.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void update(const char* data, qsizetype size);
    // Ends the stream; no update may follow.
    QString finishHex();

private:
    struct Context;
    std::unique_ptr<Context> ctx_;
};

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

// Opens an envelope of gcmSeal that arrives in pieces of any size: the first
// 12 bytes are the nonce, the last 16 the tag, so the last 16 bytes seen are
// always held back until the end. The plaintext handed out before finish()
// is not authenticated yet: it may be hashed or staged, but nothing may be
// kept or acted on before finish() returned.
class EnvelopeOpener {
public:
    EnvelopeOpener(const QByteArray& key, QByteArray associatedData);
    ~EnvelopeOpener();
    EnvelopeOpener(const EnvelopeOpener&) = delete;
    EnvelopeOpener& operator=(const EnvelopeOpener&) = delete;

    // Takes the next piece and returns the plaintext it gave (possibly none).
    QByteArray update(const char* data, qsizetype size);
    // Checks the tag. SyncCryptoError, with the messages of gcmOpen, when the
    // envelope was too short or does not verify. No update may follow.
    void finish();

private:
    void start();
    void decrypt(const char* data, qsizetype size, QByteArray& out);

    struct Context;
    std::unique_ptr<Context> ctx_;
    QByteArray key_;
    QByteArray associatedData_;
    QByteArray head_;  // the nonce while it is incomplete
    QByteArray tail_;  // the last bytes seen, at most one tag's length
    bool started_ = false;
    bool broken_ = false;
};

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
    // An opener of one envelope that arrives in pieces.
    std::unique_ptr<EnvelopeOpener> opener(QByteArray associatedData) const;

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
