#pragma once

#include "settings/core/BackupService.h"
#include "store/files/DataDir.h"
#include "store/files/FileOps.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The names and small file helpers shared by the backup writer and the restore.
namespace welmora::settings::detail {

inline const QString kDatabaseName = QStringLiteral("app.db");
inline const QString kPhotosName = QStringLiteral("photos");
inline const QString kBrandingName = QStringLiteral("branding");
inline const QString kMarkerName = QString::fromLatin1(kBackupMarkerFile);
// The temporary name SystemFileOps::writeFile writes a file under before it
// renames it into place.
inline const QString kWriteTemporary = QStringLiteral(".zapis");
// The journals SQLite may keep beside a database file.
inline const QStringList kJournalSuffixes{QStringLiteral("-wal"), QStringLiteral("-shm"),
                                          QStringLiteral("-journal")};

inline const QString kLineBreakInPath = QStringLiteral(
    "Ścieżka wybranego katalogu zawiera znak nowego wiersza, którego program nie obsługuje. "
    "Wybierz katalog, w którego ścieżce nie ma takiego znaku.");

// The entries of a backup folder, in the order they are swapped.
const QStringList& backupEntries();

QString joined(const QString& folder, const QString& name);
// Whether anything is at `path`, a dangling link included.
bool exists(const QString& path);
// A folder of the backup that is itself a link is not followed.
bool isRealFolder(const QString& path);
// Clean-up after a failure: the first error is the one to report.
void removeQuietly(store::FileOps& files, const QString& path);
bool hasLineBreak(const QString& path);
// Whether `folder` is the support directory or one of its subfolders.
bool isInsideDataDirectory(const store::DataDir& dataDir, const QString& folder);
// The whole file; none when it cannot be read.
std::optional<QByteArray> readWhole(const QString& path);

struct TreeCopy {
    qint64 files = 0;
    qint64 bytes = 0;
    QStringList written;  // the copies, for making them durable
};

// `relative` (a file below `source`) to the same place below `target`;
// `folders` holds the folders made so far.
void copyOne(store::FileOps& files, const QString& source, const QString& target,
             const QString& relative, QSet<QString>& folders, TreeCopy& copied);
// Every file below `source` to the same relative path below `target`; links
// are skipped. Stops at the first failure; files copied so far stay.
TreeCopy copyTree(store::FileOps& files, const QString& source, const QString& target);

}  // namespace welmora::settings::detail
