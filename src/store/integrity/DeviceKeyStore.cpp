/*
 * Supplies the device's key pair, built from a seed that is read from the secret store or drawn
 * and written there. Signing and the public key both go through keyPair, which answers from its
 * kept copy or joins the loading registered for that secret store. loadOrCreate then does the
 * reading and, when there is no entry, the writing.
 */
#include "store/integrity/DeviceKeyStore.h"

#include "store/integrity/LibCrypto.h"

#include <map>

namespace welmora::store {
namespace {

// The loading under way for each secret store, shared by all key stores.
InFlight<Ed25519KeyPair>& loadingFor(const SecretStore& secrets)
{
    // Keyed by the store's address, so key stores over one secret store meet in the same entry. A
    // std::map keeps references to its entries valid when others are added.
    static std::map<const SecretStore*, InFlight<Ed25519KeyPair>> loadings;
    return loadings[&secrets];
}

// Overwrites a buffer that held the seed before it is freed.
void wipe(QByteArray& data)
{
    if (!data.isEmpty()) {
        libCrypto().OPENSSL_cleanse(data.data(), static_cast<size_t>(data.size()));
    }
    data.clear();
}

void wipe(QString& text)
{
    if (!text.isEmpty()) {
        libCrypto().OPENSSL_cleanse(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    }
    text.clear();
}

// The seed when `stored` is exactly the base64 form of 32 bytes; empty otherwise.
QByteArray decodeSeed(const QString& stored)
{
    QByteArray latin = stored.toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    QByteArray seed;
    if (decoded && decoded.decoded.size() == Ed25519KeyPair::kSeedSize) {
        // The 43 digits before the padding carry 258 bits for 256, so different texts can decode
        // to one seed. Encoding again and comparing accepts only the form toBase64 writes.
        QByteArray canonical = decoded.decoded.toBase64();
        if (canonical == latin) {
            seed = decoded.decoded;
        }
        wipe(canonical);
    }
    if (decoded) {
        // `seed` may share this buffer; the non-const data() in wipe detaches first, so the seed
        // to be returned stays intact.
        wipe(decoded.decoded);
    }
    wipe(latin);
    return seed;
}

// Empties `seed` on both ways out, also when fromSeed throws, so the caller cannot use it
// afterwards.
Ed25519KeyPair keyPairFromSeed(QByteArray& seed)
{
    try {
        Ed25519KeyPair pair = Ed25519KeyPair::fromSeed(seed);
        wipe(seed);
        return pair;
    } catch (...) {
        wipe(seed);
        throw;
    }
}

// Never empty, because loadOrCreate takes an empty text to mean that no error occurred.
QString storeDetail(const SecretStoreException& error)
{
    return error.message().isEmpty() ? QStringLiteral("nieznany błąd") : error.message();
}

}  // namespace

QCoro::Task<Ed25519KeyPair> DeviceKeyStore::keyPair()
{
    if (keyPair_) {
        // A copy: QCoro's return_value takes an lvalue by forwarding reference
        // and moves from it, which would empty the kept key pair.
        Ed25519KeyPair kept = *keyPair_;
        co_return kept;
    }
    // The work gets only the secret store and not this object, since one loading may serve several
    // key stores.
    QCoro::Task<Ed25519KeyPair> loading =
        loadingFor(secrets_).join([&secrets = secrets_] { return loadOrCreate(secrets); });
    Ed25519KeyPair pair = co_await std::move(loading);
    keyPair_ = pair;
    co_return pair;
}

QCoro::Task<QString> DeviceKeyStore::sign(QByteArray message)
{
    Ed25519KeyPair pair = co_await keyPair();
    co_return pair.signBase64(message);
}

QCoro::Task<QString> DeviceKeyStore::publicKeyBase64()
{
    Ed25519KeyPair pair = co_await keyPair();
    co_return pair.publicKeyBase64();
}

QCoro::Task<Ed25519KeyPair> DeviceKeyStore::loadOrCreate(SecretStore& secrets)
{
    const QString key = QString::fromLatin1(kSeedKey);
    std::optional<QString> stored;
    QString readError;
    try {
        stored = co_await secrets.read(key);
    } catch (const SecretStoreException& e) {
        readError = storeDetail(e);
    }
    if (!readError.isEmpty()) {
        throw SigningKeyException(
            QStringLiteral("Nie udało się odczytać klucza podpisu z bezpiecznego magazynu: ") +
            readError);
    }

    if (stored) {
        QByteArray seed = decodeSeed(*stored);
        wipe(*stored);
        if (seed.isEmpty()) {
            throw SigningKeyException(
                QStringLiteral("Klucz podpisu zapisany w bezpiecznym magazynie jest uszkodzony i "
                               "nie został użyty."));
        }
        co_return keyPairFromSeed(seed);
    }

    QByteArray seed(Ed25519KeyPair::kSeedSize, Qt::Uninitialized);
    if (libCrypto().RAND_bytes(reinterpret_cast<unsigned char*>(seed.data()),
                               Ed25519KeyPair::kSeedSize) != 1) {
        wipe(seed);
        throw SigningKeyException(QStringLiteral("Nie udało się wylosować nowego klucza podpisu."));
    }
    // Encoded first, because keyPairFromSeed empties the seed. The pair is built before the write,
    // so a seed that yields no key is not stored.
    QString encoded = QString::fromLatin1(seed.toBase64());
    Ed25519KeyPair pair = keyPairFromSeed(seed);
    QString writeError;
    try {
        co_await secrets.write(key, encoded);
    } catch (const SecretStoreException& e) {
        writeError = storeDetail(e);
    }
    wipe(encoded);
    // The new pair is returned only once its seed is stored; otherwise data could be signed with a
    // key that the next start cannot load.
    if (!writeError.isEmpty()) {
        throw SigningKeyException(
            QStringLiteral("Nie udało się zapisać klucza podpisu w bezpiecznym magazynie: ") +
            writeError);
    }
    co_return pair;
}

}  // namespace welmora::store
