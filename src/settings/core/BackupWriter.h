#pragma once

#include "settings/core/BackupService.h"
#include "store/files/FileOps.h"

#include <QString>

struct sqlite3;

// The writer of a backup: the copy beside an earlier backup, its swap into
// place with the marker last, and the clearing up after one cut short.
namespace welmora::settings::detail {

struct BackupPaths {
    QString target;
    QString livePhotos;
    QString liveBranding;
    QString note;
};

// Brings a backup folder back to one whole backup after a backup into it was
// cut short: while the marker is missing and the earlier one waits under its
// work name, the earlier backup's entries go back in place; once the new
// marker is there, the earlier entries go. The new copy's work names go in
// every case.
void recoverBackupFolder(store::FileOps& files, const QString& target);

// Makes the target folder, notes it in the support directory, and clears up
// after an earlier backup into it that was cut short.
void prepareTarget(store::FileOps& files, const QString& target, const QString& notePath);

// Runs on the database worker: SQLite's online backup of the open connection
// into a new file, switched to a rollback journal so the copy is one file.
// Not synced here: the whole backup is made durable at once.
void copyDatabase(sqlite3* source, const QString& copyPath);

// Everything after the database copy: the folders under their work names,
// one sync, the swap, and the marker as the very last file.
BackupResult copyFilesNow(store::FileOps& files, const BackupPaths& paths,
                          const QString& createdLocal);

// After a failed backup: the earlier backup back in place, the work names
// gone. The failure being reported is the first one.
void undoBackupQuietly(store::FileOps& files, const BackupPaths& paths);

}  // namespace welmora::settings::detail
