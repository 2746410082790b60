#pragma once

#include "store/files/DataDir.h"
#include "store/files/FileOps.h"
#include "store/platform/Clock.h"
#include "store/platform/Notifier.h"
#include "store/sql/SqlErrors.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace welmora::store {
class AppDatabase;
class Database;
}  // namespace welmora::store

namespace welmora::settings {

// The file that marks a folder as a backup, and the note of a finished
// restore that the next start writes into the audit log.
inline constexpr const char* kBackupMarkerFile = "welmora-backup.txt";
inline constexpr const char* kPendingRestoreFile = "restore-pending.txt";

// Suffixes of the work names of a restore, appended to a live path.
inline constexpr const char* kStagingSuffix = ".restoring";
inline constexpr const char* kPreviousSuffix = ".przed-odtworzeniem";
// The swap journal of a restore in the support directory: written before the
// first rename of the swap, removed after the last one.
inline constexpr const char* kRestoreJournalFile = "restore-journal.txt";

// Suffixes of the work names of a backup, appended to an entry of the backup
// folder: the new copy until it is complete, the earlier backup's entry
// until the new marker is written.
inline constexpr const char* kBackupWorkSuffix = ".zapisywanie";
inline constexpr const char* kBackupPreviousSuffix = ".poprzednia";
// In the support directory while a backup runs: the backup folder, so that
// the next start can clear up after a backup that was cut short.
inline constexpr const char* kBackupNoteFile = "backup-in-progress.txt";

// A refused or failed backup or restore; `message()` is a Polish sentence
// shown to the user as it stands.
class BackupException : public store::DataException {
public:
    explicit BackupException(const QString& message, bool rollbackFailed = false)
        : DataException(message), rollbackFailed_(rollbackFailed)
    {
    }
    // With the engine's or the system's own words behind the message.
    BackupException(const QString& message, QString details)
        : DataException(message), details_(std::move(details)), rollbackFailed_(false)
    {
    }

    // What the database engine or the system said, for the technical details
    // and the error log; empty when the message says everything.
    const QString& details() const { return details_; }

    // True only when a restore failed while it swapped the data in and putting
    // the previous data back failed too: the live data may then be partly the
    // backup's and partly the previous one. For every other failure the live
    // data is as it was before the restore.
    bool rollbackFailed() const { return rollbackFailed_; }

private:
    QString details_;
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
    // "branding" into `target`, beside an earlier backup there, makes the copy
    // durable, swaps it in with the marker written last, and records the
    // backup in the live database's audit log. Until the marker is written the
    // earlier backup stays whole (a failure puts it back). A target inside the
    // support directory, or one whose path holds a line break, is refused
    // with BackupException.
    QCoro::Task<BackupResult> createBackup(QString target, store::AppDatabase& db);

    // Whether `folder` holds the files "app.db" and "welmora-backup.txt".
    static bool looksLikeBackup(const QString& folder);

    // Refuses with BackupException a database file that cannot be opened, is
    // damaged, lacks a table or column of its schema version (1 to 7), has a
    // version this program does not know, or holds anything in its schema but
    // tables, indexes and the program's own guards (no view, no other
    // trigger). Reads exactly the file: no journal beside it is read, and
    // nothing is written beside it. Runs on the calling thread.
    static void verifyBackupDatabase(const QString& databaseFile);

    // Everything a restore checks before it changes anything: the folder's
    // path has no line break and does not lie in the support directory, it
    // looks like a backup, and its database passes verifyBackupDatabase.
    // Refuses with BackupException. Runs on the calling thread.
    void checkRestoreSource(const QString& folder) const;

    // Replaces the live data by the backup in `folder`: everything is copied
    // beside the live data and the copied database checked first, the copies
    // made durable, then swapped in by renames under a journal (undone when
    // one fails, finished or undone at the next start when the process ends
    // in between), then "restore-pending.txt" is written. The previous data,
    // renamed aside in the swap, is removed after the restore has answered,
    // on a thread of its own (LeftoverRemoval); what an end of the process
    // leaves of it is removed at the next start. The application's database
    // must be closed before, and the process must end after success.
    QCoro::Task<RestoreResult> restore(QString folder);

    // The restore of `folder` once the user has confirmed it, as one
    // sequence: whatever works on the data is told to stop first
    // (`restoresBegun` goes up by one; the sync server ends its sessions and
    // stops listening), then the application's database is closed and
    // restore() runs. Throws what the closing or restore() throws. Once it has
    // begun, the program is left only with a restart, whatever the outcome:
    // the database stays closed.
    QCoro::Task<RestoreResult> restoreInPlace(QString folder, store::Database& database,
                                              store::Notifier<int>& restoresBegun);

    // Start-up, before the database opens: finishes or undoes a swap that a
    // journal says was under way, puts back a previous copy whose live entry
    // is missing, and removes the work copies of an interrupted backup.
    // Synchronous: a few renames at most. The work copies and the replaced
    // data of a restore are then removed on the removal's thread, while the
    // program runs.
    void recoverInterruptedWork();
    // Waits until the removal of a restore's leftovers that runs now has ended.
    static void waitForLeftoverRemoval();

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
    QString journalPath_;
    QString backupNotePath_;
};

// A service over the support directory with the real file system and clock.
BackupService openBackupService(const store::DataDir& dataDir);

// Start-up, after the database opened: takes "restore-pending.txt" and records
// the restore in the audit log of the restored database. Never fails.
QCoro::Task<void> finishPendingRestore(
    store::AppDatabase& db, store::DataDir dataDir, const store::Clock& clock,
    std::shared_ptr<store::FileOps> files = std::make_shared<store::SystemFileOps>());

}  // namespace welmora::settings
