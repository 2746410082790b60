/*
 * Seals and opens sync messages with AES-256-GCM, and supplies the key derivation, hashing and
 * random bytes this needs, all through OpenSSL. deriveNow turns a token into the 32-byte key a
 * SessionCipher holds; its encrypt and decrypt calls pass that key to gcmSeal and gcmOpen, inline
 * for small bodies and on a worker for larger ones. For an envelope that comes in pieces, opener
 * hands the key to an EnvelopeOpener, which takes update calls and then one finish. Copies of a
 * cipher share one key buffer, and both ways of opening report a short or altered envelope as
 * SyncCryptoError.
 */
#include "sync/core/SessionCipher.h"

#include "store/integrity/LibCrypto.h"
#include "store/sql/Background.h"
#include "sync/core/SyncErrors.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace welmora::sync {

namespace {

// libcrypto is set up by the store, without its exit handler, before this
// file calls it for the first time: the sync code's threads end while the
// process exits like any pool thread's. It is linked here, so it loads.
[[maybe_unused]] const bool libCryptoSetUp = [] {
    // An exception that left a static initialiser would end the process before main, so a failed
    // setup becomes a plain false.
    try {
        store::libCrypto();
        return true;
    } catch (...) {
        return false;
    }
}();

// gcmOpen and EnvelopeOpener::finish choose among these three texts alike: under 28 bytes in all,
// a tag that does not match, and every other failure they report.
const QString kTooShortMessage =
    QStringLiteral("Zaszyfrowana wiadomość jest za krótka, żeby być prawdziwa.");
const QString kNotAuthenticMessage = QStringLiteral(
    "Nie udało się zweryfikować wiadomości — zły klucz sesji albo dane zostały zmienione po "
    "drodze.");
const QString kCannotOpenMessage = QStringLiteral("Nie udało się odszyfrować wiadomości.");

// Frees the context on each way out, also when intLength throws halfway through a sealing.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// This overload detaches a shared QByteArray before handing out its pointer; the const one below
// leaves the sharing alone.
unsigned char* bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}
const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// OpenSSL takes lengths as int; a sync body is at most 64 MiB.
int intLength(const QByteArray& data)
{
    // The limit is 1073741823 bytes. A larger size throws here instead of being cut down by the
    // cast.
    if (data.size() > std::numeric_limits<int>::max() / 2) {
        throw std::length_error("message too large for one envelope");
    }
    return static_cast<int>(data.size());
}

}  // namespace

QString sha256Hex(const QByteArray& bytes)
{
    // The buffer fits OpenSSL's largest digest; length comes back as 32 for SHA-256, which gives
    // 64 hex characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length,
                   EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex());
}

struct Sha256Stream::Context {
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> md{EVP_MD_CTX_new()};
};

Sha256Stream::Sha256Stream() : ctx_(std::make_unique<Context>())
{
    // The null check comes first because the allocation in Context can fail without throwing.
    if (!ctx_->md || EVP_DigestInit_ex(ctx_->md.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 could not be set up");
    }
}

// Defined here, where Context is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(const char* data, qsizetype size)
{
    if (size > 0 && EVP_DigestUpdate(ctx_->md.get(), data, static_cast<size_t>(size)) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
}

// Pieces "ab" and "c" give the same text as sha256Hex of "abc", and a stream without updates gives
// the hash of empty input.
QString Sha256Stream::finishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_->md.get(), digest, &length) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex());
}

QByteArray hkdfSha256(const QByteArray& inputKey, const QByteArray& salt, const QByteArray& info,
                      int length)
{
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf) {
        throw std::runtime_error("HKDF is not available");
    }
    EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
    // The context keeps its own reference to the algorithm, so this one can go whether or not the
    // context was made.
    EVP_KDF_free(kdf);
    if (!ctx) {
        throw std::runtime_error("HKDF context could not be made");
    }
    char digest[] = "SHA256";
    // OSSL_PARAM wants writable pointers, hence the copies, which must live until the derivation
    // is done. ikm.data() detaches from inputKey, so wiping ikm later leaves the caller's bytes as
    // they were.
    QByteArray ikm = inputKey;
    QByteArray saltCopy = salt;
    QByteArray infoCopy = info;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string("digest", digest, 0),
        OSSL_PARAM_construct_octet_string("key", ikm.data(), static_cast<size_t>(ikm.size())),
        OSSL_PARAM_construct_octet_string("salt", saltCopy.data(),
                                          static_cast<size_t>(saltCopy.size())),
        OSSL_PARAM_construct_octet_string("info", infoCopy.data(),
                                          static_cast<size_t>(infoCopy.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray out(length, '\0');
    const int ok = EVP_KDF_derive(ctx, bytes(out), static_cast<size_t>(length), params);
    EVP_KDF_CTX_free(ctx);
    // Wiped before the result is looked at, so the key copy is also cleared when the derivation
    // failed.
    OPENSSL_cleanse(ikm.data(), static_cast<size_t>(ikm.size()));
    if (ok != 1) {
        throw std::runtime_error("HKDF derivation failed");
    }
    return out;
}

QByteArray secureRandomBytes(int count)
{
    QByteArray out(count, '\0');
    // The result must be checked: a buffer left at zeros would make a repeated nonce, and GCM
    // loses its protection when a nonce repeats under one key.
    if (RAND_bytes(bytes(out), count) != 1) {
        throw std::runtime_error("the secure random source failed");
    }
    return out;
}

QByteArray gcmSeal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext,
                   const QByteArray& associatedData)
{
    if (key.size() != 32 || nonce.size() != kNonceLength) {
        throw std::invalid_argument("AES-256-GCM needs a 32-byte key and a 12-byte nonce");
    }
    CipherContext ctx(EVP_CIPHER_CTX_new());
    // GCM adds no padding, so the ciphertext is as long as the plaintext: 100 bytes give 12 + 100
    // + 16 = 128.
    QByteArray envelope(kNonceLength + plaintext.size() + kTagLength, Qt::Uninitialized);
    std::copy(nonce.begin(), nonce.end(), envelope.begin());
    int written = 0;
    // The cipher is chosen first, then the nonce length, and only then are key and nonce set,
    // since the nonce is read with the length in force.
    bool ok = ctx &&
              EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1;
    // A null output marks the bytes as associated data: they count towards the tag but are not
    // stored in the envelope. They have to go in before the plaintext.
    if (ok && !associatedData.isEmpty()) {
        ok = EVP_EncryptUpdate(ctx.get(), nullptr, &written, bytes(associatedData),
                               intLength(associatedData)) == 1;
    }
    unsigned char* out = bytes(envelope) + kNonceLength;
    if (ok && !plaintext.isEmpty()) {
        ok = EVP_EncryptUpdate(ctx.get(), out, &written, bytes(plaintext), intLength(plaintext)) ==
             1;
    }
    int tail = 0;
    // The tag exists only after the final call. That call writes no bytes in GCM, so it can point
    // at the place the tag then fills.
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), out + plaintext.size(), &tail) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, out + plaintext.size()) ==
             1;
    if (!ok) {
        throw std::runtime_error("AES-256-GCM encryption failed");
    }
    return envelope;
}

QByteArray gcmOpen(const QByteArray& key, const QByteArray& envelope,
                   const QByteArray& associatedData)
{
    // Exactly 28 bytes passes: it is a sealed empty message, whose tag still has to match the key
    // and the associated data.
    if (envelope.size() < kEnvelopeOverhead) {
        throw SyncCryptoError(kTooShortMessage);
    }
    try {
        // Thrown inside the try on purpose: the last handler turns it into SyncCryptoError, as it
        // does any failed OpenSSL call.
        if (key.size() != 32) {
            throw std::invalid_argument("AES-256-GCM needs a 32-byte key");
        }
        const qsizetype cipherLength = envelope.size() - kEnvelopeOverhead;
        const auto* nonce = bytes(envelope);
        const auto* ciphertext = nonce + kNonceLength;
        // A copy, because the control call that sets the tag takes a writable pointer.
        QByteArray tag = envelope.right(kTagLength);
        CipherContext ctx(EVP_CIPHER_CTX_new());
        QByteArray plaintext(cipherLength, Qt::Uninitialized);  // every byte is written below
        int written = 0;
        bool ok =
            ctx &&
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), nonce) == 1;
        if (ok && !associatedData.isEmpty()) {
            ok = EVP_DecryptUpdate(ctx.get(), nullptr, &written, bytes(associatedData),
                                   intLength(associatedData)) == 1;
        }
        if (ok && cipherLength > 0) {
            ok = EVP_DecryptUpdate(ctx.get(), bytes(plaintext), &written, ciphertext,
                                   static_cast<int>(cipherLength)) == 1;
        }
        ok =
            ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) == 1;
        if (!ok) {
            throw std::runtime_error("AES-256-GCM could not be set up");
        }
        int tail = 0;
        if (EVP_DecryptFinal_ex(ctx.get(), bytes(plaintext) + cipherLength, &tail) != 1) {
            // Decryption has already filled the buffer by the time the tag is compared, so the
            // unverified bytes are wiped before the error goes out.
            OPENSSL_cleanse(plaintext.data(), static_cast<size_t>(plaintext.size()));
            throw SyncCryptoError(kNotAuthenticMessage);
        }
        return plaintext;
    } catch (const SyncCryptoError&) {
        // Keeps the failed tag check from falling into the handler below, which would replace its
        // message with the general one.
        throw;
    } catch (...) {
        throw SyncCryptoError(kCannotOpenMessage);
    }
}

struct EnvelopeOpener::Context {
    CipherContext cipher{EVP_CIPHER_CTX_new()};
    // Counts nonce, ciphertext and tag together, so finish can compare it with the 28 bytes of
    // overhead.
    qint64 received = 0;
};

EnvelopeOpener::EnvelopeOpener(const QByteArray& key, QByteArray associatedData)
    : ctx_(std::make_unique<Context>()), key_(key), associatedData_(std::move(associatedData))
{
    head_.reserve(kNonceLength);
    // A short piece adds at most 15 bytes to the 16 held back, so 31 is the most tail_ holds and
    // it need not grow.
    tail_.reserve(2 * kTagLength);
}

EnvelopeOpener::~EnvelopeOpener()
{
    // The session's key buffer is shared; only its last holder wipes it.
    if (key_.isDetached() && !key_.isEmpty()) {
        OPENSSL_cleanse(key_.data(), static_cast<size_t>(key_.size()));
    }
}

// Runs once, when head_ has all 12 nonce bytes. A failing cipher call or wrong key size only sets
// broken_; update then returns nothing and finish reports it. Since key_ is not const here,
// bytes() detaches it, and the opener goes on with a key copy of its own that the destructor
// wipes.
void EnvelopeOpener::start()
{
    started_ = true;
    const bool ok =
        ctx_->cipher && key_.size() == 32 &&
        EVP_DecryptInit_ex(ctx_->cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx_->cipher.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) ==
            1 &&
        EVP_DecryptInit_ex(ctx_->cipher.get(), nullptr, nullptr, bytes(key_), bytes(head_)) == 1;
    int written = 0;
    broken_ = !ok || (!associatedData_.isEmpty() &&
                      EVP_DecryptUpdate(ctx_->cipher.get(), nullptr, &written,
                                        bytes(associatedData_), intLength(associatedData_)) != 1);
}

// Appends the plaintext of one stretch to out. After a failure out is cut back to its former
// length and later calls do nothing.
void EnvelopeOpener::decrypt(const char* data, qsizetype size, QByteArray& out)
{
    if (size <= 0 || broken_) {
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + size);
    int written = 0;
    if (EVP_DecryptUpdate(ctx_->cipher.get(), bytes(out) + at, &written,
                          reinterpret_cast<const unsigned char*>(data),
                          static_cast<int>(size)) != 1) {
        broken_ = true;
        written = 0;
    }
    out.resize(at + written);
}

// Pieces of 20, 10 and 30 bytes show the path: the first fills the nonce and leaves 8 in tail_,
// the second makes that 18 and releases 2, the third releases the 16 held and its own first 14.
// That is 32 plaintext bytes, or 60 less 28.
QByteArray EnvelopeOpener::update(const char* data, qsizetype size)
{
    QByteArray plaintext;
    if (size <= 0) {
        return plaintext;
    }
    ctx_->received += size;
    if (!started_) {
        const qsizetype take = std::min<qsizetype>(size, kNonceLength - head_.size());
        head_.append(data, take);
        data += take;
        size -= take;
        if (head_.size() < kNonceLength) {
            return plaintext;
        }
        start();
    }
    if (size >= kTagLength) {
        // What was held back is not the tag after all; the new tail is.
        plaintext.reserve(tail_.size() + size - kTagLength);
        // The held bytes come earlier in the envelope, so they must be decrypted before the new
        // piece and before tail_ is overwritten.
        decrypt(tail_.constData(), tail_.size(), plaintext);
        decrypt(data, size - kTagLength, plaintext);
        tail_.resize(kTagLength);
        std::memcpy(tail_.data(), data + size - kTagLength, kTagLength);
    } else {
        tail_.append(data, size);
        const qsizetype over = tail_.size() - kTagLength;
        if (over > 0) {
            decrypt(tail_.constData(), over, plaintext);
            tail_.remove(0, over);
        }
    }
    return plaintext;
}

void EnvelopeOpener::finish()
{
    // Checked first because with fewer than 12 bytes the cipher was never started. From 28 bytes
    // on, tail_ holds exactly the 16 tag bytes.
    if (ctx_->received < kEnvelopeOverhead) {
        throw SyncCryptoError(kTooShortMessage);
    }
    if (broken_ || EVP_CIPHER_CTX_ctrl(ctx_->cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagLength,
                                       tail_.data()) != 1) {
        throw SyncCryptoError(kCannotOpenMessage);
    }
    // GCM has no bytes left to give at this point; the buffer only provides a valid place to point
    // at.
    unsigned char rest[EVP_MAX_BLOCK_LENGTH];
    int tail = 0;
    if (EVP_DecryptFinal_ex(ctx_->cipher.get(), rest, &tail) != 1) {
        throw SyncCryptoError(kNotAuthenticMessage);
    }
}

SessionCipher SessionCipher::deriveNow(const QString& token)
{
    return SessionCipher(
        hkdfSha256(token.toUtf8(), QByteArray(kHkdfSalt), QByteArray(kHkdfInfo), 32));
}

QCoro::Task<SessionCipher> SessionCipher::derive(QString token)
{
    // The lambda holds its own copy of the token, so the worker does not depend on the coroutine's
    // parameter.
    auto work = [token]() {
        return deriveNow(token);
    };
    SessionCipher cipher = co_await store::runInBackground(std::move(work));
    co_return cipher;
}

SessionCipher::~SessionCipher()
{
    // Only the last holder of the shared buffer wipes it.
    if (key_.isDetached() && !key_.isEmpty()) {
        OPENSSL_cleanse(key_.data(), static_cast<size_t>(key_.size()));
    }
}

QByteArray SessionCipher::encryptNow(const QByteArray& plaintext,
                                     const QByteArray& associatedData) const
{
    return gcmSeal(key_, secureRandomBytes(kNonceLength), plaintext, associatedData);
}

QByteArray SessionCipher::decryptNow(const QByteArray& envelope,
                                     const QByteArray& associatedData) const
{
    return gcmOpen(key_, envelope, associatedData);
}

std::unique_ptr<EnvelopeOpener> SessionCipher::opener(QByteArray associatedData) const
{
    return std::make_unique<EnvelopeOpener>(key_, std::move(associatedData));
}

namespace {
// Below this size the work is cheaper than the trip to a worker thread.
constexpr qsizetype kInlineLimit = 64 * 1024;
}  // namespace

QCoro::Task<QByteArray> SessionCipher::encrypt(QByteArray plaintext,
                                               QByteArray associatedData) const
{
    // 65536 bytes are still sealed on the calling thread; 65537 go to a worker.
    if (plaintext.size() <= kInlineLimit) {
        QByteArray small = encryptNow(plaintext, associatedData);
        co_return small;
    }
    // The copied cipher keeps the key buffer alive and unwiped even if the caller's object goes
    // while the worker runs. Nothing after the co_await reads this object.
    auto work = [self = *this, plaintext, associatedData]() {
        return self.encryptNow(plaintext, associatedData);
    };
    QByteArray envelope = co_await store::runInBackground(std::move(work));
    co_return envelope;
}

QCoro::Task<QByteArray> SessionCipher::decrypt(QByteArray envelope, QByteArray associatedData) const
{
    // The limit counts the whole envelope here, so the largest plaintext opened inline is 65508
    // bytes.
    if (envelope.size() <= kInlineLimit) {
        QByteArray small = decryptNow(envelope, associatedData);
        co_return small;
    }
    auto work = [self = *this, envelope, associatedData]() {
        return self.decryptNow(envelope, associatedData);
    };
    QByteArray plaintext = co_await store::runInBackground(std::move(work));
    co_return plaintext;
}

// The text order differs from the parameter order: counter 7, device "d1", direction "up", method
// "POST" and path "/a" give "POST|/a|d1|up|7|". The last bar stays when extra is empty. Sealer and
// opener need identical bytes, or the tag does not match.
QByteArray buildAssociatedData(qint64 counter, const QString& deviceId, const QString& direction,
                               const QString& method, const QString& path, const QString& extra)
{
    const QChar bar = QLatin1Char('|');
    const QString text = method + bar + path + bar + deviceId + bar + direction + bar +
                         QString::number(counter) + bar + extra;
    return text.toUtf8();
}

bool constantTimeEquals(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Differing lengths leave a mark that later steps cannot clear: 3 and 5 bytes give 6, and the
    // loop only ORs bits in. It runs on after a mismatch instead of returning early.
    auto result = static_cast<unsigned>(x.size() ^ y.size());
    const qsizetype shorter = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < shorter; ++i) {
        result |= static_cast<unsigned char>(x[i]) ^ static_cast<unsigned char>(y[i]);
    }
    return result == 0;
}

}  // namespace welmora::sync
