#pragma once

#include "store/files/DataDir.h"
#include "store/files/FileOps.h"
#include "store/platform/Clock.h"
#include "store/sql/SqlErrors.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace welmora::store {
class AppDatabase;
}

namespace welmora::settings {

// The file that marks a folder as a backup, and the note of a finished
// restore that the next start writes into the audit log.
inline constexpr const char* kBackupMarkerFile = "welmora-backup.txt";
inline constexpr const char* kPendingRestoreFile = "restore-pending.txt";

// Suffixes of the work names of a restore, appended to a live path.
inline constexpr const char* kStagingSuffix = ".restoring";
inline constexpr const char* kPreviousSuffix = ".przed-odtworzeniem";

// A refused or failed backup or restore; `message()` is a Polish sentence
// shown to the user as it stands.
class BackupException : public store::DataException {
public:
    explicit BackupException(const QString& message, bool rollbackFailed = false)
        : DataException(message), rollbackFailed_(rollbackFailed)
    {
    }

    // True only when a restore failed while it swapped the data in and putting
    // the previous data back failed too: the live data may then be partly the
    // backup's and partly the previous one. For every other failure the live
    // data is as it was before the restore.
    bool rollbackFailed() const { return rollbackFailed_; }

private:
    bool rollbackFailed_;
};

struct BackupResult {
    QString folder;
    qint64 databaseBytes = 0;  // size of the copied "app.db"
    qint64 photoFiles = 0;     // files copied from "photos" (signatures and PDFs included)
    qint64 photoBytes = 0;
};

struct RestoreResult {
    qint64 photoFiles = 0;  // files restored into "photos"
};

// What "restore-pending.txt" said.
struct PendingRestore {
    QString sourceFolder;
    qint64 photoFiles = 0;
};

// Writes backups of the support directory's "app.db", "photos" and "branding"
// into a folder of the user's choice and restores such a folder in their
// place. See docs/backup.md for the layout and the states of a restore.
class BackupService {
public:
    BackupService(store::DataDir dataDir, const store::Clock& clock,
                  std::shared_ptr<store::FileOps> files = std::make_shared<store::SystemFileOps>());

    const QString& databasePath() const { return databasePath_; }
    const QString& photosPath() const { return photosPath_; }
    const QString& brandingPath() const { return brandingPath_; }

    // Copies the open database (SQLite's online backup), "photos" and
    // "branding" into `target`, writes the marker last and records the backup
    // in the live database's audit log. A target inside the support directory
    // is refused with BackupException.
    QCoro::Task<BackupResult> createBackup(QString target, store::AppDatabase& db);

    // Whether `folder` holds the files "app.db" and "welmora-backup.txt".
    static bool looksLikeBackup(const QString& folder);

    // Refuses with BackupException a database file that cannot be opened, is
    // damaged, has a schema version this program does not know, or holds
    // triggers or views other than the program's own guards. Opens the file
    // read-only on the calling thread.
    static void verifyBackupDatabase(const QString& databaseFile);

    // Replaces the live data by the backup in `folder`: everything is copied
    // beside the live data first, then swapped in by renames that are undone
    // when one fails, then "restore-pending.txt" is written and the previous
    // data deleted. The application's database must be closed before, and the
    // process must end after success.
    QCoro::Task<RestoreResult> restore(QString folder);

    // Puts back a previous copy left by an interrupted restore where its live
    // counterpart is missing. Synchronous: a few renames at most.
    void repairInterruptedRestore();

    // Reads and removes "restore-pending.txt"; none when there is none or it
    // cannot be read. Raises when the file cannot be removed, so that a
    // restore is never recorded twice. Synchronous.
    std::optional<PendingRestore> takePendingRestore();

private:
    store::DataDir dataDir_;
    const store::Clock& clock_;
    std::shared_ptr<store::FileOps> files_;
    QString databasePath_;
    QString photosPath_;
    QString brandingPath_;
    QString pendingPath_;
};

// A service over the support directory with the real file system and clock.
BackupService openBackupService(const store::DataDir& dataDir);

// Start-up, after the database opened: takes "restore-pending.txt" and records
// the restore in the audit log of the restored database. Never fails.
QCoro::Task<void> finishPendingRestore(
    store::AppDatabase& db, store::DataDir dataDir, const store::Clock& clock,
    std::shared_ptr<store::FileOps> files = std::make_shared<store::SystemFileOps>());

}  // namespace welmora::settings
