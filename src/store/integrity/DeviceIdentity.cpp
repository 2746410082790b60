#include "store/integrity/DeviceIdentity.h"

#include "store/sql/Background.h"
#include "store/records/Domain.h"
#include "store/records/StoreErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>

namespace welmora::store {
namespace {

// One reading or writing of an identity file at a time in the whole program.
std::mutex& identityFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString readOrCreateNow(const DataDir& dataDir)
{
    const std::lock_guard lock(identityFileMutex());
    const QString path = dataDir.filePath(QString::fromLatin1(DeviceIdentity::kFileName));
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw FileSystemException(
                QStringLiteral("Nie udało się odczytać identyfikatora urządzenia"), path,
                file.errorString());
        }
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            throw FileSystemException(
                QStringLiteral("Nie udało się odczytać identyfikatora urządzenia"), path,
                file.errorString());
        }
        QString id = trimmed(QString::fromUtf8(content));
        if (!id.isEmpty()) {
            return id;
        }
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw FileSystemException(QStringLiteral("Nie udało się utworzyć folderu danych"), folder);
    }
    QString id = newId();
    // Written whole under a temporary name and then renamed, so that a reader
    // never finds half an id.
    QSaveFile file(path);
    const QByteArray bytes = id.toUtf8();
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    if (!written || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileSystemException(QStringLiteral("Nie udało się zapisać identyfikatora urządzenia"),
                                  path, reason);
    }
    return id;
}

}  // namespace

QCoro::Task<QString> DeviceIdentity::deviceId()
{
    if (id_) {
        // A copy: QCoro's return_value takes an lvalue by forwarding reference
        // and moves from it, which would empty the kept id.
        QString kept = *id_;
        co_return kept;
    }
    QCoro::Task<QString> loading = loading_.join([this] { return readOrCreate(); });
    QString id = co_await std::move(loading);
    id_ = id;
    co_return id;
}

QCoro::Task<QString> DeviceIdentity::readOrCreate()
{
    auto work = [dataDir = dataDir_] {
        return readOrCreateNow(dataDir);
    };
    QString id = co_await runInBackground(std::move(work));
    co_return id;
}

QString deviceTag(const QString& deviceId)
{
    const QByteArray digest =
        QCryptographicHash::hash(deviceId.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest.left(8)).toUpper();
}

}  // namespace welmora::store
