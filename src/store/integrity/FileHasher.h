#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace welmora::store {

// SHA-256 of files, computed on a worker thread while the caller goes on.
class FileHasher {
public:
    // 64 lower-case hexadecimal digits of the SHA-256 of the file's whole
    // content, read in chunks. A missing or unreadable file raises
    // FileSystemException.
    static QCoro::Task<QString> sha256OfFile(QString path);
    // The same on the calling thread, for code already on a worker.
    static QString sha256OfFileNow(const QString& path);
};

}  // namespace welmora::store
