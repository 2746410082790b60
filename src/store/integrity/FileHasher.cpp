/*
 * Computes a file's SHA-256 by feeding it chunk by chunk to one OpenSSL context. sha256OfFileNow
 * does all the work and blocks its thread; sha256OfFile hands that same function to a background
 * worker and awaits the digest.
 */
#include "store/integrity/FileHasher.h"

#include "store/integrity/LibCrypto.h"
#include "store/records/StoreErrors.h"
#include "store/sql/Background.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace welmora::store {
namespace {

// 1 MiB, which bounds the memory used whatever the file's size: 2.5 MiB takes two full chunks and
// a half one.
constexpr qint64 kChunkSize = 1 << 20;

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { libCrypto().EVP_MD_CTX_free(ctx); }
};

}  // namespace

QString FileHasher::sha256OfFileNow(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Asked only after opening has failed, to choose the message.
        if (!QFileInfo::exists(path)) {
            throw FileSystemException(QStringLiteral("Plik nie istnieje"), path);
        }
        throw FileSystemException(QStringLiteral("Nie udało się odczytać pliku"), path,
                                  file.errorString());
    }
    // OpenSSL's SHA-256 uses the processor's hashing instructions where it can.
    const LibCrypto& crypto = libCrypto();
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> hash(crypto.EVP_MD_CTX_new());
    if (!hash || crypto.EVP_DigestInit_ex(hash.get(), crypto.EVP_sha256(), nullptr) != 1) {
        throw FileSystemException(QStringLiteral("Nie udało się obliczyć skrótu pliku"), path);
    }
    QByteArray buffer(kChunkSize, Qt::Uninitialized);
    while (true) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        // A negative count is an error and zero is the end; telling them apart keeps a broken
        // reading from passing as a shorter file.
        if (n < 0) {
            throw FileSystemException(QStringLiteral("Nie udało się odczytać pliku"), path,
                                      file.errorString());
        }
        if (n == 0) {
            break;
        }
        // Only the first n bytes are new; after a short read the rest of the buffer is left from
        // before.
        crypto.EVP_DigestUpdate(hash.get(), buffer.constData(), static_cast<size_t>(n));
    }
    // Room for the longest digest OpenSSL makes; for SHA-256 `length` becomes 32, giving 64
    // hexadecimal digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    crypto.EVP_DigestFinal_ex(hash.get(), digest, &length);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex());
}

QCoro::Task<QString> FileHasher::sha256OfFile(QString path)
{
    auto work = [path = std::move(path)] {
        return sha256OfFileNow(path);
    };
    QString digest = co_await runInBackground(std::move(work));
    co_return digest;
}

}  // namespace welmora::store
