#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace welmora::store {

// An Ed25519 key pair made from its 32-byte seed. The seed itself is not kept
// in this object and is never shown.
class Ed25519KeyPair {
public:
    static constexpr int kSeedSize = 32;
    static constexpr int kPublicKeySize = 32;
    static constexpr int kSignatureSize = 64;

    // Raises DataException when `seed` is not 32 bytes or the key cannot be made.
    static Ed25519KeyPair fromSeed(const QByteArray& seed);

    // The 32-byte public key, raw and in base64 (44 characters).
    const QByteArray& publicKey() const { return publicKey_; }
    QString publicKeyBase64() const;
    // The 64-byte signature of `message`.
    QByteArray sign(const QByteArray& message) const;
    // The signature in base64, standard alphabet with padding (88 characters).
    QString signBase64(const QByteArray& message) const;

private:
    struct Key;
    Ed25519KeyPair(std::shared_ptr<const Key> key, QByteArray publicKey)
        : key_(std::move(key)), publicKey_(std::move(publicKey))
    {
    }

    std::shared_ptr<const Key> key_;
    QByteArray publicKey_;
};

// True when `signatureBase64` is a valid Ed25519 signature of `message` by the
// key `publicKeyBase64`; false for any malformed input.
bool verifySignature(const QByteArray& message, const QString& signatureBase64,
                     const QString& publicKeyBase64);

}  // namespace welmora::store
