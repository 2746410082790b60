/*
 * Builds Ed25519 keys from a seed, signs with them and verifies signatures, calling OpenSSL
 * through libCrypto(). fromSeed creates the key object and derives the public bytes from it;
 * copies of a pair share that object, while each signing makes its own context. verifySignature
 * needs no pair, only base64 texts, and returns false where the signing side throws.
 */
#include "store/integrity/Ed25519KeyPair.h"

#include "store/integrity/LibCrypto.h"
#include "store/sql/SqlErrors.h"

namespace welmora::store {
namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed creation leaves nothing to
// free.
struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { libCrypto().EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { libCrypto().EVP_MD_CTX_free(ctx); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Strict base64 (standard alphabet, padding): empty when `text` is not.
QByteArray decodeBase64(const QString& text)
{
    auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Malformed text and empty text give the same empty result; verifySignature refuses both by
    // length.
    if (!decoded) {
        return {};
    }
    return *decoded;
}

}  // namespace

// Defined here so that users of the header need no OpenSSL types. The shared_ptr remembers how to
// destroy a Key from the place where it was made.
struct Ed25519KeyPair::Key {
    std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey;
};

Ed25519KeyPair Ed25519KeyPair::fromSeed(const QByteArray& seed)
{
    if (seed.size() != kSeedSize) {
        throw DataException(QStringLiteral("Klucz podpisu ma nieprawidłową długość."));
    }
    auto key = std::make_shared<Key>();
    key->pkey.reset(libCrypto().EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(seed),
                                                             seed.size()));
    QByteArray publicKey(kPublicKeySize, Qt::Uninitialized);
    // Passed in as the room in the buffer and set by OpenSSL to the bytes written, hence the
    // comparison with 32 afterwards.
    size_t length = static_cast<size_t>(publicKey.size());
    if (!key->pkey ||
        libCrypto().EVP_PKEY_get_raw_public_key(
            key->pkey.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &length) != 1 ||
        length != kPublicKeySize) {
        throw DataException(QStringLiteral("Nie udało się utworzyć klucza podpisu."));
    }
    return Ed25519KeyPair(std::move(key), std::move(publicKey));
}

QString Ed25519KeyPair::publicKeyBase64() const
{
    return QString::fromLatin1(publicKey_.toBase64());
}

QByteArray Ed25519KeyPair::sign(const QByteArray& message) const
{
    MdCtxPtr ctx(libCrypto().EVP_MD_CTX_new());
    QByteArray signature(kSignatureSize, Qt::Uninitialized);
    size_t length = static_cast<size_t>(signature.size());
    // Ed25519 takes no separate digest, so the digest argument stays null, and the whole message
    // goes into one call instead of a series of updates.
    if (!ctx ||
        libCrypto().EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_->pkey.get()) !=
            1 ||
        libCrypto().EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()),
                                   &length, bytes(message),
                                   static_cast<size_t>(message.size())) != 1 ||
        length != kSignatureSize) {
        throw DataException(QStringLiteral("Nie udało się podpisać danych kluczem urządzenia."));
    }
    return signature;
}

QString Ed25519KeyPair::signBase64(const QByteArray& message) const
{
    // 64 bytes are 21 groups of three and one byte over, which makes 22 groups of four characters,
    // ending in "==".
    return QString::fromLatin1(sign(message).toBase64());
}

bool verifySignature(const QByteArray& message, const QString& signatureBase64,
                     const QString& publicKeyBase64)
{
    const QByteArray signature = decodeBase64(signatureBase64);
    const QByteArray publicKey = decodeBase64(publicKeyBase64);
    // Measured on the decoded bytes, before OpenSSL reads from either buffer.
    if (signature.size() != Ed25519KeyPair::kSignatureSize ||
        publicKey.size() != Ed25519KeyPair::kPublicKeySize) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(libCrypto().EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, bytes(publicKey), static_cast<size_t>(publicKey.size())));
    MdCtxPtr ctx(libCrypto().EVP_MD_CTX_new());
    if (!pkey || !ctx ||
        libCrypto().EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
        return false;
    }
    // A mismatch gives 0 and other errors may give a negative value, so the result is compared
    // with 1 and not merely tested for being non-zero.
    return libCrypto().EVP_DigestVerify(ctx.get(), bytes(signature),
                                        static_cast<size_t>(signature.size()), bytes(message),
                                        static_cast<size_t>(message.size())) == 1;
}

}  // namespace welmora::store
