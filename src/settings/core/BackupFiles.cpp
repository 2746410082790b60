/*
 * Answers questions about paths, reads small files whole and copies folder trees for the backup
 * and restore code. Changes to the disk go through the FileOps passed in, while tests and reads
 * ask Qt directly. copyTree lists the source and hands each file to copyOne, which makes its
 * folder when needed and adds it to a shared TreeCopy tally.
 */
#include "settings/core/BackupFiles.h"

#include "store/files/PathGuards.h"
#include "store/records/StoreErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace welmora::settings::detail {

const QStringList& backupEntries()
{
    static const QStringList entries{kDatabaseName, kPhotosName, kBrandingName};
    return entries;
}

QString joined(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

bool exists(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo::exists() follows a link and says no when its target is gone, so the link itself
    // is asked about as well.
    return info.exists() || info.isSymLink();
}

bool isRealFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

void removeQuietly(store::FileOps& files, const QString& path)
{
    try {
        files.remove(path);
    } catch (...) {
        // Clean-up after a failure: the first error is the one to report.
    }
}

bool hasLineBreak(const QString& path)
{
    return path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'));
}

bool isInsideDataDirectory(const store::DataDir& dataDir, const QString& folder)
{
    // A file in the folder lies below the support directory exactly when the
    // folder is that directory or one of its subfolders.
    try {
        store::ensureInsideDataDirectory(dataDir, joined(folder, kMarkerName));
        return true;
    } catch (const store::InvalidArgumentException&) {
        // Only this exception means "outside"; others pass on to the caller.
        return false;
    }
}

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray content = file.readAll();
    // readAll() hands back what it got before an error, so without this test a cut-off file would
    // pass for a whole one.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return content;
}

void copyOne(store::FileOps& files, const QString& source, const QString& target,
             const QString& relative, QSet<QString>& folders, TreeCopy& copied)
{
    const QString to = joined(target, relative);
    // For target "/k/photos" and relative "2024/a.jpg" this is "/k/photos/2024"; the set spares a
    // second makePath for the next file there.
    const QString folder = QFileInfo(to).absolutePath();
    if (!folders.contains(folder)) {
        files.makePath(folder);
        folders.insert(folder);
    }
    const QString from = joined(source, relative);
    files.copyFile(from, to);
    copied.written << to;
    copied.bytes += QFileInfo(from).size();
    ++copied.files;
}

TreeCopy copyTree(store::FileOps& files, const QString& source, const QString& target)
{
    TreeCopy copied;
    QSet<QString> folders;
    // Made up front, so a source without files still yields an empty target folder.
    files.makePath(target);
    for (const QString& relative : files.listFiles(source)) {
        copyOne(files, source, target, relative, folders, copied);
    }
    return copied;
}

}  // namespace welmora::settings::detail
