/*
 * Writes a new backup beside the earlier one in the target folder and swaps it in by renames.
 * prepareTarget notes the folder and clears up after a run that was cut short, copyDatabase copies
 * the database, and copyFilesNow adds the folders, syncs, swaps the entries and writes the marker.
 * An entry can exist under three names: its own, one with kWork for the new copy and one with
 * kEarlier for the old. From these names and the marker recoverBackupFolder tells whether to undo
 * or to tidy up.
 */
#include "settings/core/BackupWriter.h"

#include "settings/core/BackupFiles.h"
#include "store/records/StoreErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <cerrno>

namespace welmora::settings::detail {
namespace {

const QString kWork = QString::fromLatin1(kBackupWorkSuffix);
const QString kEarlier = QString::fromLatin1(kBackupPreviousSuffix);

const QString kMarkerTitle = QStringLiteral("Kopia zapasowa aplikacji Welmora\n");
const QString kMarkerCreated = QStringLiteral("Utworzona: ");
const QString kMarkerPhotos = QStringLiteral("Plików zdjęć: ");
const QString kMarkerNote = QStringLiteral(
    "\nNie zmieniaj nazw plików w tym katalogu — są potrzebne do\n"
    "odtworzenia danych w aplikacji.\n");

const QString kCannotCreateTarget = QStringLiteral(
    "Nie można utworzyć katalogu kopii zapasowej. Sprawdź, czy masz uprawnienia do zapisu w tej "
    "lokalizacji. (%1)");
const QString kNoSpace = QStringLiteral("Brak miejsca na dysku");

QString sqliteMessage(sqlite3* db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

QByteArray markerContent(const QString& createdLocal, qint64 photoFiles)
{
    const QString text = kMarkerTitle + kMarkerCreated + createdLocal + QLatin1Char('\n') +
                         kMarkerPhotos + QString::number(photoFiles) + QLatin1Char('\n') +
                         kMarkerNote;
    return text.toUtf8();
}

// The new copy of one folder under its work name: every live file, and the
// files of the earlier backup's folder that the live data no longer has
// (a backup keeps them).
TreeCopy buildFolder(store::FileOps& files, const QString& live, const QString& target,
                     const QString& name)
{
    const QString earlier = joined(target, name);
    const QString work = earlier + kWork;
    // The live folder may be a link to another disk; a folder of the earlier
    // backup that is a link is not followed.
    const bool hasLive = QFileInfo(live).isDir();
    const bool hasEarlier = isRealFolder(earlier);
    TreeCopy copied;
    // No work folder is made, and copyFilesNow then leaves this entry out of the swap.
    if (!hasLive && !hasEarlier) {
        return copied;
    }
    QSet<QString> folders;
    files.makePath(work);
    const QStringList liveFiles = hasLive ? files.listFiles(live) : QStringList();
    for (const QString& relative : liveFiles) {
        copyOne(files, live, work, relative, folders, copied);
    }
    if (hasEarlier) {
        // Kept files are counted apart: with a, b, c live and a, b, c, d in the earlier backup,
        // the work folder gets four files while the count stays 3. All four paths go into
        // `written`, since the kept file has to be synced too.
        TreeCopy kept;
        const QSet<QString> present(liveFiles.begin(), liveFiles.end());
        for (const QString& relative : files.listFiles(earlier)) {
            if (!present.contains(relative)) {
                copyOne(files, earlier, work, relative, folders, kept);
            }
        }
        copied.written << kept.written;
    }
    return copied;
}

}  // namespace

void recoverBackupFolder(store::FileOps& files, const QString& target)
{
    const QString marker = joined(target, kMarkerName);
    const QString earlierMarker = marker + kEarlier;
    // The old marker is aside and no new one exists, so a swap was under way and is undone. An
    // entry with a work copy but no earlier one has not been swapped yet and stays as it is.
    if (!exists(marker) && exists(earlierMarker)) {
        for (const QString& name : backupEntries()) {
            const QString entry = joined(target, name);
            const QString earlier = entry + kEarlier;
            if (exists(earlier)) {
                files.remove(entry);
                files.rename(earlier, entry);
            } else if (!exists(entry + kWork)) {
                // Swapped in where the earlier backup had nothing.
                files.remove(entry);
            }
        }
        files.rename(earlierMarker, marker);
    } else if (exists(marker)) {
        // With the marker in place the swap has either ended or not begun; in both cases the
        // entries under their own names belong to the backup it marks.
        for (const QString& name : backupEntries()) {
            files.remove(joined(target, name) + kEarlier);
        }
        files.remove(earlierMarker);
    } else {
        // Not a backup before either: whatever was there goes back in place.
        for (const QString& name : backupEntries()) {
            const QString entry = joined(target, name);
            if (exists(entry + kEarlier) && !exists(entry)) {
                files.rename(entry + kEarlier, entry);
            }
        }
    }
    // Comes after the branches above, since the undo tells by a work copy whether its entry was
    // swapped.
    for (const QString& name : backupEntries()) {
        files.remove(joined(target, name) + kWork);
    }
    // Left behind when the process ends while writeFile is writing the marker.
    files.remove(marker + kWriteTemporary);
}

void prepareTarget(store::FileOps& files, const QString& target, const QString& notePath)
{
    try {
        files.makePath(target);
    } catch (const store::FileSystemException& e) {
        throw BackupException(
            kCannotCreateTarget.arg(e.detail().isEmpty() ? e.message() : e.detail()));
    }
    // Written before the first new work copy, so that the next start can find the folder if the
    // process ends from here on.
    files.writeFile(notePath, target.toUtf8());
    // copyFilesNow takes a work copy it finds for a new one, so old ones must be gone first.
    recoverBackupFolder(files, target);
}

void copyDatabase(sqlite3* source, const QString& copyPath)
{
    sqlite3* copy = nullptr;
    auto fail = [&](int rc) {
        // Message and system error belong to the handle, so both are read before it is closed.
        QString reason = sqliteMessage(copy, rc);
        const int systemError = copy ? sqlite3_system_errno(copy) : 0;
        // The low byte is the primary code: SQLITE_IOERR_WRITE, 778, gives 10, SQLITE_IOERR. A
        // full disk can show up as such a write error, hence the look at errno too.
        if ((rc & 0xff) == SQLITE_FULL || systemError == ENOSPC) {
            reason = kNoSpace;
        }
        sqlite3_close_v2(copy);
        QFile::remove(copyPath);
        throw store::FileSystemException(QStringLiteral("Nie udało się skopiować bazy danych"),
                                         copyPath, reason);
    };
    const QByteArray path = copyPath.toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
    // Only for speed, so the result is not checked: copyFilesNow syncs the finished file before
    // the swap.
    sqlite3_exec(copy, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (!backup) {
        // A failed init leaves its error in the destination connection, not in the source.
        fail(sqlite3_errcode(copy));
    }
    // -1 copies all pages in one step, so the copy shows one state of the source; success is
    // SQLITE_DONE, not SQLITE_OK.
    rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        fail(rc);
    }
    // The copied header brings the source's WAL mode along if it had it; DELETE makes the backup a
    // single file that needs no "-wal" beside it.
    rc = sqlite3_exec(copy, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
    // Unlike sqlite3_close_v2, this refuses a handle still in use and leaves it open, so fail()
    // can read its message.
    rc = sqlite3_close(copy);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
}

BackupResult copyFilesNow(store::FileOps& files, const BackupPaths& paths,
                          const QString& createdLocal)
{
    const QString& target = paths.target;
    const TreeCopy photos = buildFolder(files, paths.livePhotos, target, kPhotosName);
    const TreeCopy branding = buildFolder(files, paths.liveBranding, target, kBrandingName);
    QStringList written{joined(target, kDatabaseName + kWork)};
    written << photos.written << branding.written;
    // Before the first rename, so that the marker does not vouch for data not yet on the disk.
    files.syncWritten(target, written);

    const QString marker = joined(target, kMarkerName);
    if (exists(marker)) {
        files.rename(marker, marker + kEarlier);
    }
    for (const QString& name : backupEntries()) {
        const QString entry = joined(target, name);
        if (!exists(entry + kWork)) {
            continue;
        }
        if (exists(entry)) {
            files.rename(entry, entry + kEarlier);
        }
        files.rename(entry + kWork, entry);
    }
    // The turning point: while the marker is missing, a recovery goes back towards the earlier
    // state; once it is there, the new backup stands.
    files.writeFile(marker, markerContent(createdLocal, photos.files));

    // Done: the earlier entries can go. What cannot be removed now goes at the
    // next backup into this folder or the next start.
    try {
        recoverBackupFolder(files, target);
        files.remove(paths.note);
    } catch (...) {
    }
    return BackupResult{target, QFileInfo(joined(target, kDatabaseName)).size(), photos.files,
                        photos.bytes};
}

void undoBackupQuietly(store::FileOps& files, const BackupPaths& paths)
{
    // The note goes only after the recovery has worked; otherwise it stays for the next start.
    // Nothing may escape from here, or it would replace the error createBackup is about to
    // rethrow.
    try {
        recoverBackupFolder(files, paths.target);
        files.remove(paths.note);
    } catch (...) {
    }
}

}  // namespace welmora::settings::detail
