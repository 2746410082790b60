/*
 * Computes the SHA-256 of a file as lowercase hex, reading it in blocks of 1 MiB so that its size
 * does not decide the memory used. The coroutine runs the same blocking function through
 * runInBackground.
 */
#include "store/FileHasher.h"

#include "store/Background.h"
#include "store/StoreErrors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace welmora::store {
namespace {

constexpr qint64 kChunkSize = 1 << 20;

}  // namespace

QString FileHasher::sha256OfFileNow(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Looked at only after opening failed, to tell a missing file from one that cannot be
        // read.
        if (!QFileInfo::exists(path)) {
            throw FileSystemException(QStringLiteral("Plik nie istnieje"), path);
        }
        throw FileSystemException(QStringLiteral("Nie udało się odczytać pliku"), path,
                                  file.errorString());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(kChunkSize, Qt::Uninitialized);
    while (true) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0) {
            throw FileSystemException(QStringLiteral("Nie udało się odczytać pliku"), path,
                                      file.errorString());
        }
        if (n == 0) {
            break;
        }
        // Only the n bytes just read count; the rest of the buffer is uninitialised or left from
        // the block before.
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<QString> FileHasher::sha256OfFile(QString path) {
    auto work = [path = std::move(path)] {
        return sha256OfFileNow(path);
    };
    QString digest = co_await runInBackground(std::move(work));
    co_return digest;
}

}  // namespace welmora::store
