/*
 * Runs backups and restores as coroutines that push the long file work to a background thread, and
 * recovers at start-up what an ended process left half done. A backup passes through
 * prepareTarget, copyDatabase and copyFilesNow, with undoBackupQuietly on a failure of the
 * copying, and ends with an audit entry. A restore hands the paths of the live data to restoreNow.
 * Two notes in the support directory carry state over a restart: one names the folder of a running
 * backup, the other a finished restore.
 */
#include "settings/core/BackupService.h"

#include "settings/core/BackupDatabaseCheck.h"
#include "settings/core/BackupFiles.h"
#include "settings/core/BackupWriter.h"
#include "settings/core/LeftoverRemoval.h"
#include "settings/core/RestoreLeftovers.h"
#include "settings/core/RestoreSwap.h"

#include "store/repositories/AuditLog.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/Background.h"
#include "store/sql/Database.h"
#include "store/sql/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <utility>

namespace welmora::settings {

using namespace detail;

namespace {

const QString kPendingName = QString::fromLatin1(kPendingRestoreFile);
const QString kJournalName = QString::fromLatin1(kRestoreJournalFile);
const QString kBackupNoteName = QString::fromLatin1(kBackupNoteFile);
const QString kWork = QString::fromLatin1(kBackupWorkSuffix);

const QString kAuditEntity = QStringLiteral("Backup");
const QString kPhotoCountDetail = QStringLiteral("Zdjęć: ");


const QString kTargetInsideDataDir = QStringLiteral(
    "Nie można zapisać kopii zapasowej w katalogu danych programu ani w jego podkatalogu. "
    "Wybierz inny katalog.");
const QString kDatabaseMissing = QStringLiteral("Nie znaleziono pliku bazy danych: ");

// A backup cut short by the end of the process: its folder, noted in the
// support directory, is brought back to one whole backup.
void recoverBackupNote(store::FileOps& files, const LivePaths& live)
{
    if (!exists(live.backupNote)) {
        return;
    }
    const std::optional<QByteArray> content = readWhole(live.backupNote);
    const QString target = content ? QString::fromUtf8(*content) : QString();
    // A folder that is gone, say on an unplugged disk, is passed over and the note still removed;
    // the next backup into it does the same recovery through prepareTarget. If the recovery
    // throws, the note stays for the next start.
    if (!target.isEmpty() && !hasLineBreak(target) && QFileInfo(target).isDir()) {
        recoverBackupFolder(files, target);
    }
    files.remove(live.backupNote);
}

}  // namespace

BackupService::BackupService(store::DataDir dataDir, const store::Clock& clock,
                             std::shared_ptr<store::FileOps> files)
    : dataDir_(std::move(dataDir)),
      clock_(clock),
      files_(std::move(files)),
      databasePath_(dataDir_.filePath(kDatabaseName)),
      photosPath_(dataDir_.filePath(kPhotosName)),
      brandingPath_(dataDir_.filePath(kBrandingName)),
      pendingPath_(dataDir_.filePath(kPendingName)),
      journalPath_(dataDir_.filePath(kJournalName)),
      backupNotePath_(dataDir_.filePath(kBackupNoteName))
{
}

QCoro::Task<BackupResult> BackupService::createBackup(QString target, store::AppDatabase& db)
{
    if (hasLineBreak(target)) {
        throw BackupException(kLineBreakInPath);
    }
    if (isInsideDataDirectory(dataDir_, target)) {
        throw BackupException(kTargetInsideDataDir);
    }
    co_await db.checkpoint();
    if (!QFileInfo(db.filePath()).isFile()) {
        throw BackupException(kDatabaseMissing + db.filePath());
    }

    // The background work gets its own copies of the pointer and the paths, so it does not reach
    // into the service from another thread.
    std::shared_ptr<store::FileOps> files = files_;
    const BackupPaths paths{target, photosPath_, brandingPath_, backupNotePath_};
    auto prepare = [files, paths] {
        prepareTarget(*files, paths.target, paths.note);
    };
    // Stands before the try: no file of the new backup exists yet, so there is nothing to undo.
    co_await store::runInBackground(std::move(prepare));

    BackupResult result;
    try {
        const QString copyPath = joined(target, kDatabaseName + kWork);
        std::function<void(store::SqliteConnection&)> copy =
            [copyPath](store::SqliteConnection& c) {
                copyDatabase(c.handle(), copyPath);
            };
        // Has to come before copyFilesNow, which syncs and swaps in the "app.db.zapisywanie" made
        // here.
        co_await db.run<void>(std::move(copy));

        const QString createdLocal = clock_.nowLocal().toIsoString();
        auto copyFiles = [files, paths, createdLocal] {
            return copyFilesNow(*files, paths, createdLocal);
        };
        result = co_await store::runInBackground(std::move(copyFiles));
    } catch (...) {
        // A handler cannot co_await, so the undo is a plain call that runs to its end before the
        // first error goes on.
        undoBackupQuietly(*files, paths);
        throw;
    }

    // Written after the copy was taken, so the backup does not hold it.
    store::AuditLog log(db, clock_);
    const QString details = kPhotoCountDetail + QString::number(result.photoFiles);
    // Past the try: the finished backup stays even when this entry cannot be written.
    co_await log.record(db, store::AuditAction::backedUp, kAuditEntity, target, details);
    co_return result;
}

bool BackupService::looksLikeBackup(const QString& folder)
{
    // The marker's presence counts, not its text. copyFilesNow moves it aside before its first
    // swap and writes the new one last, so a folder caught halfway through the swap fails here.
    return QFileInfo(joined(folder, kDatabaseName)).isFile() &&
           QFileInfo(joined(folder, kMarkerName)).isFile();
}

void BackupService::verifyBackupDatabase(const QString& databaseFile)
{
    checkBackupDatabaseFile(databaseFile);
}

void BackupService::checkRestoreSource(const QString& folder) const
{
    checkSourceFolder(dataDir_, folder);
    verifyBackupDatabase(joined(folder, kDatabaseName));
}

QCoro::Task<RestoreResult> BackupService::restoreInPlace(QString folder, store::Database& database,
                                                         store::Notifier<int>& restoresBegun)
{
    // The count goes up and the database closes before restore() checks the folder, so a refusal
    // there also leaves the database closed; checkRestoreSource can be asked beforehand. Both
    // references must outlive the coroutine.
    restoresBegun.set(restoresBegun.value() + 1);
    co_await database.close();
    RestoreResult result = co_await restore(std::move(folder));
    co_return result;
}

QCoro::Task<RestoreResult> BackupService::restore(QString folder)
{
    checkSourceFolder(dataDir_, folder);
    const LivePaths live{dataDir_.root(), databasePath_, photosPath_,    brandingPath_,
                         pendingPath_,    journalPath_,  backupNotePath_};
    const QString momentUtc = clock_.now().toUtc().toIsoString();
    std::shared_ptr<store::FileOps> files = files_;
    const store::DataDir dataDir = dataDir_;
    auto work = [files, dataDir, live, folder, momentUtc] {
        return restoreNow(*files, dataDir, live, folder, momentUtc);
    };
    const qint64 photoFiles = co_await store::runInBackground(std::move(work));
    // Removing gigabytes takes longer than copying them on many disks: the
    // user does not wait for it.
    removeRestoreLeftoversLater(files_, live);
    co_return RestoreResult{photoFiles};
}

void BackupService::recoverInterruptedWork()
{
    const LivePaths live{dataDir_.root(), databasePath_, photosPath_,    brandingPath_,
                         pendingPath_,    journalPath_,  backupNotePath_};
    // Goes first and may throw, which skips the rest. The leftovers are removed last because the
    // replaced data among them may be what this step puts back.
    recoverRestore(*files_, live);
    try {
        recoverBackupNote(*files_, live);
    } catch (...) {
        // The backup folder may be out of reach now; the next backup into it clears it up.
    }
    removeRestoreLeftoversLater(files_, live);
}

void BackupService::waitForLeftoverRemoval()
{
    LeftoverRemoval::instance().wait();
}
std::optional<PendingRestore> BackupService::takePendingRestore()
{
    if (!QFileInfo(pendingPath_).isFile()) {
        return std::nullopt;
    }
    QFile file(pendingPath_);
    QByteArray content;
    bool read = file.open(QIODevice::ReadOnly);
    if (read) {
        content = file.readAll();
        read = file.error() == QFileDevice::NoError;
        // Closed before the removal below, as Windows does not delete a file held open like this.
        file.close();
    }
    if (!read) {
        removeQuietly(*files_, pendingPath_);
        return std::nullopt;
    }
    // Removed before the caller gets the contents: an end of the process in between loses the
    // audit entry rather than doubling it.
    files_->remove(pendingPath_);

    const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    PendingRestore pending;
    // The first line is not used. "x\n/media/kopia\n120" gives the folder "/media/kopia" and 120
    // files; with only two lines, or a third that is no number, the count is 0.
    pending.sourceFolder = lines.size() >= 2 ? lines[1] : QString();
    if (lines.size() >= 3) {
        bool ok = false;
        const qint64 count = lines[2].toLongLong(&ok, 10);
        pending.photoFiles = ok ? count : 0;
    }
    return pending;
}

BackupService openBackupService(const store::DataDir& dataDir)
{
    // The service keeps a reference to its clock, so the clock has to outlive the services
    // returned from here.
    static const store::UtcClock clock;
    return BackupService(dataDir, clock);
}

QCoro::Task<void> finishPendingRestore(store::AppDatabase& db, store::DataDir dataDir,
                                       const store::Clock& clock,
                                       std::shared_ptr<store::FileOps> files)
{
    std::optional<PendingRestore> pending;
    try {
        BackupService service(std::move(dataDir), clock, std::move(files));
        // Throws when the note cannot be removed; start-up then goes on with nothing recorded, and
        // the note is met again next time.
        pending = service.takePendingRestore();
    } catch (...) {
        co_return;
    }
    if (!pending) {
        co_return;
    }
    try {
        store::AuditLog log(db, clock);
        const QString details = kPhotoCountDetail + QString::number(pending->photoFiles);
        co_await log.record(db, store::AuditAction::restored, kAuditEntity, pending->sourceFolder,
                            details);
    } catch (...) {
        // Start-up goes on; the note is already gone, so nothing is written twice.
    }
}

}  // namespace welmora::settings
