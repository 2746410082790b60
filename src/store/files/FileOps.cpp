#include "store/files/FileOps.h"

#include "store/records/StoreErrors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace welmora::store {
namespace {

std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString reasonOf(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
}

bool existsOrIsLink(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

void SystemFileOps::copyFile(const QString& from, const QString& to)
{
    const QString failure = QStringLiteral("Nie udało się skopiować pliku");
    if (existsOrIsLink(to) && !QFile::remove(to)) {
        throw store::FileSystemException(failure, from,
                                         QStringLiteral("nie można zastąpić pliku %1").arg(to));
    }
    QFile source(from);
    if (!source.copy(to)) {
        throw store::FileSystemException(failure, from,
                                         QStringLiteral("do %1: %2").arg(to, source.errorString()));
    }
}

void SystemFileOps::rename(const QString& from, const QString& to)
{
    const QString failure = QStringLiteral("Nie udało się zmienić nazwy");
    if (existsOrIsLink(to)) {
        throw store::FileSystemException(failure, from,
                                         QStringLiteral("na %1: ta nazwa jest już zajęta").arg(to));
    }
    std::error_code error;
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    if (error) {
        throw store::FileSystemException(failure, from,
                                         QStringLiteral("na %1: %2").arg(to, reasonOf(error)));
    }
}

void SystemFileOps::remove(const QString& path)
{
    if (!existsOrIsLink(path)) {
        return;
    }
    std::error_code error;
    std::filesystem::remove_all(nativePath(path), error);
    if (error) {
        throw store::FileSystemException(QStringLiteral("Nie udało się usunąć"), path,
                                         reasonOf(error));
    }
}

void SystemFileOps::makePath(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(nativePath(path), error);
    if (error) {
        throw store::FileSystemException(QStringLiteral("Nie udało się utworzyć katalogu"), path,
                                         reasonOf(error));
    }
    if (!QFileInfo(path).isDir()) {
        throw store::FileSystemException(QStringLiteral("Nie udało się utworzyć katalogu"), path,
                                         QStringLiteral("istnieje plik o tej nazwie"));
    }
}

void SystemFileOps::writeFile(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    if (!written || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw store::FileSystemException(QStringLiteral("Nie udało się zapisać pliku"), path,
                                         reason);
    }
}

QStringList SystemFileOps::listFiles(const QString& root)
{
    QStringList files;
    const QDir base(root);
    // Without FollowSymlinks the iterator does not descend into linked folders.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << base.relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

}  // namespace welmora::store
