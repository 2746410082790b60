#include "settings/core/BackupService.h"

#include "settings/core/BackupDatabaseCheck.h"
#include "settings/core/LeftoverRemoval.h"

#include "store/files/InstanceLock.h"
#include "store/files/PathGuards.h"
#include "store/records/ErrorText.h"
#include "store/records/StoreErrors.h"
#include "store/repositories/AuditLog.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/Background.h"
#include "store/sql/Database.h"
#include "store/sql/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

namespace welmora::settings {
namespace {

const QString kDatabaseName = QStringLiteral("app.db");
const QString kPhotosName = QStringLiteral("photos");
const QString kBrandingName = QStringLiteral("branding");
const QString kMarkerName = QString::fromLatin1(kBackupMarkerFile);
const QString kPendingName = QString::fromLatin1(kPendingRestoreFile);
const QString kJournalName = QString::fromLatin1(kRestoreJournalFile);
const QString kBackupNoteName = QString::fromLatin1(kBackupNoteFile);
const QString kStaging = QString::fromLatin1(kStagingSuffix);
const QString kPrevious = QString::fromLatin1(kPreviousSuffix);
const QString kWork = QString::fromLatin1(kBackupWorkSuffix);
const QString kEarlier = QString::fromLatin1(kBackupPreviousSuffix);
// The temporary name SystemFileOps::writeFile writes a file under before it
// renames it into place.
const QString kWriteTemporary = QStringLiteral(".zapis");
// The journals SQLite may keep beside a database file.
const QStringList kJournalSuffixes{QStringLiteral("-wal"), QStringLiteral("-shm"),
                                   QStringLiteral("-journal")};

const QString kAuditEntity = QStringLiteral("Backup");
const QString kPhotoCountDetail = QStringLiteral("Zdjęć: ");

const QString kMarkerTitle = QStringLiteral("Kopia zapasowa aplikacji Welmora\n");
const QString kMarkerCreated = QStringLiteral("Utworzona: ");
const QString kMarkerPhotos = QStringLiteral("Plików zdjęć: ");
const QString kMarkerNote = QStringLiteral(
    "\nNie zmieniaj nazw plików w tym katalogu — są potrzebne do\n"
    "odtworzenia danych w aplikacji.\n");

const QString kCheckpoint = QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)");

const QString kTargetInsideDataDir = QStringLiteral(
    "Nie można zapisać kopii zapasowej w katalogu danych programu ani w jego podkatalogu. "
    "Wybierz inny katalog.");
const QString kSourceInsideDataDir = QStringLiteral(
    "Nie można odtworzyć danych z katalogu danych programu ani z jego podkatalogu. Wskaż "
    "katalog kopii zapasowej poza nim.");
const QString kLineBreakInPath = QStringLiteral(
    "Ścieżka wybranego katalogu zawiera znak nowego wiersza, którego program nie obsługuje. "
    "Wybierz katalog, w którego ścieżce nie ma takiego znaku.");
const QString kDatabaseMissing = QStringLiteral("Nie znaleziono pliku bazy danych: ");
const QString kCannotCreateTarget = QStringLiteral(
    "Nie można utworzyć katalogu kopii zapasowej. Sprawdź, czy masz uprawnienia do zapisu w tej "
    "lokalizacji. (%1)");
const QString kDatabaseInUse = QStringLiteral(
    "Nie można odtworzyć kopii: program Welmora działa jeszcze w innym oknie na tym komputerze "
    "i korzysta z tej bazy danych. Zamknij go i spróbuj ponownie.");
const QString kNotABackup = QStringLiteral(
    "Wskazany katalog nie wygląda na kopię zapasową tej aplikacji (brak pliku app.db lub "
    "welmora-backup.txt).");
const QString kSwapFailed = QStringLiteral(
    "Nie udało się podmienić danych programu na dane z kopii zapasowej (%1). Poprzednie dane "
    "zostały przywrócone bez zmian.");
const QString kRollbackFailed = QStringLiteral(
    "Nie udało się podmienić danych programu na dane z kopii zapasowej (%1), a przywrócenie "
    "poprzednich danych również się nie powiodło (%2). Część danych może pochodzić z kopii, a "
    "część sprzed odtwarzania. Poprzednie pliki pozostały w katalogu danych programu pod nazwami "
    "z końcówką „.przed-odtworzeniem” — nie usuwaj ich. Zamknij program, uruchom go ponownie i "
    "odtwórz kopię jeszcze raz.");
const QString kNoSpace = QStringLiteral("Brak miejsca na dysku");

QString joined(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

bool exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A folder of the backup that is itself a link is not followed.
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
        return false;
    }
}

QString sqliteMessage(sqlite3* db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// ---- copies -----------------------------------------------------------------

struct TreeCopy {
    qint64 files = 0;
    qint64 bytes = 0;
    QStringList written;  // the copies, for making them durable
};

// `relative` (a file below `source`) to the same place below `target`.
void copyOne(store::FileOps& files, const QString& source, const QString& target,
             const QString& relative, QSet<QString>& folders, TreeCopy& copied)
{
    const QString to = joined(target, relative);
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

// Every file below `source` to the same relative path below `target`; links
// are skipped. Stops at the first failure; files copied so far stay.
TreeCopy copyTree(store::FileOps& files, const QString& source, const QString& target)
{
    TreeCopy copied;
    QSet<QString> folders;
    files.makePath(target);
    for (const QString& relative : files.listFiles(source)) {
        copyOne(files, source, target, relative, folders, copied);
    }
    return copied;
}

// ---- backup -----------------------------------------------------------------

QByteArray markerContent(const QString& createdLocal, qint64 photoFiles)
{
    const QString text = kMarkerTitle + kMarkerCreated + createdLocal + QLatin1Char('\n') +
                         kMarkerPhotos + QString::number(photoFiles) + QLatin1Char('\n') +
                         kMarkerNote;
    return text.toUtf8();
}

// The entries of a backup folder, in the order they are swapped.
const QStringList& backupEntries()
{
    static const QStringList entries{kDatabaseName, kPhotosName, kBrandingName};
    return entries;
}

// Brings a backup folder back to one whole backup after a backup into it was
// cut short: while the marker is missing and the earlier one waits under its
// work name, the earlier backup's entries go back in place; once the new
// marker is there, the earlier entries go. The new copy's work names go in
// every case.
void recoverBackupFolder(store::FileOps& files, const QString& target)
{
    const QString marker = joined(target, kMarkerName);
    const QString earlierMarker = marker + kEarlier;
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
    for (const QString& name : backupEntries()) {
        files.remove(joined(target, name) + kWork);
    }
    files.remove(marker + kWriteTemporary);
}

// Makes the target folder, notes it in the support directory, and clears up
// after an earlier backup into it that was cut short.
void prepareTarget(store::FileOps& files, const QString& target, const QString& notePath)
{
    try {
        files.makePath(target);
    } catch (const store::FileSystemException& e) {
        throw BackupException(
            kCannotCreateTarget.arg(e.detail().isEmpty() ? e.message() : e.detail()));
    }
    files.writeFile(notePath, target.toUtf8());
    recoverBackupFolder(files, target);
}

// Runs on the database worker: SQLite's online backup of the open connection
// into a new file, switched to a rollback journal so the copy is one file.
// Not synced here: the whole backup is made durable at once.
void copyDatabase(sqlite3* source, const QString& copyPath)
{
    sqlite3* copy = nullptr;
    auto fail = [&](int rc) {
        QString reason = sqliteMessage(copy, rc);
        const int systemError = copy ? sqlite3_system_errno(copy) : 0;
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
    sqlite3_exec(copy, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (!backup) {
        fail(sqlite3_errcode(copy));
    }
    rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        fail(rc);
    }
    rc = sqlite3_exec(copy, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
    rc = sqlite3_close(copy);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
}

struct BackupPaths {
    QString target;
    QString livePhotos;
    QString liveBranding;
    QString note;
};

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

// Everything after the database copy: the folders under their work names,
// one sync, the swap, and the marker as the very last file.
BackupResult copyFilesNow(store::FileOps& files, const BackupPaths& paths,
                          const QString& createdLocal)
{
    const QString& target = paths.target;
    const TreeCopy photos = buildFolder(files, paths.livePhotos, target, kPhotosName);
    const TreeCopy branding = buildFolder(files, paths.liveBranding, target, kBrandingName);
    QStringList written{joined(target, kDatabaseName + kWork)};
    written << photos.written << branding.written;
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

// After a failed backup: the earlier backup back in place, the work names
// gone. The failure being reported is the first one.
void undoBackupQuietly(store::FileOps& files, const BackupPaths& paths)
{
    try {
        recoverBackupFolder(files, paths.target);
        files.remove(paths.note);
    } catch (...) {
    }
}

// ---- restore ----------------------------------------------------------------

// One live entry that a restore replaces: the database file or a folder.
struct Entry {
    QString name;  // "app.db", "photos", "branding"
    QString live;
    QString source;  // in the backup
    bool folder = false;

    QString staging() const { return live + kStaging; }
    QString previous() const { return live + kPrevious; }
};

struct LivePaths {
    QString root;
    QString database;
    QString photos;
    QString branding;
    QString pending;
    QString journal;
    QString backupNote;

    QString pathOf(const QString& name) const
    {
        if (name == kDatabaseName) {
            return database;
        }
        return name == kPhotosName ? photos : branding;
    }
};

QByteArray pendingContent(const QString& momentUtc, const QString& folder, qint64 photoFiles)
{
    return (momentUtc + QLatin1Char('\n') + folder + QLatin1Char('\n') +
            QString::number(photoFiles))
        .toUtf8();
}

// The swap journal: which entries are swapped, in which order, which of them
// had live data before, and the pending note to write once all are in.
struct SwapJournal {
    bool rollingBack = false;
    QString momentUtc;
    QString source;
    qint64 photoFiles = 0;
    QStringList entries;    // in swap order
    QSet<QString> hadLive;  // entries whose live data is moved aside

    QByteArray text() const
    {
        QStringList lines{QStringLiteral("welmora-restore-swap 1"),
                          rollingBack ? QStringLiteral("undo") : QStringLiteral("swap"), momentUtc,
                          source, QString::number(photoFiles)};
        for (const QString& entry : entries) {
            lines << entry + (hadLive.contains(entry) ? QStringLiteral(" old")
                                                      : QStringLiteral(" new"));
        }
        return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    }

    static std::optional<SwapJournal> parse(const QByteArray& content)
    {
        QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        if (lines.size() < 5 || lines[0] != u"welmora-restore-swap 1" ||
            (lines[1] != u"swap" && lines[1] != u"undo")) {
            return std::nullopt;
        }
        SwapJournal journal;
        journal.rollingBack = lines[1] == u"undo";
        journal.momentUtc = lines[2];
        journal.source = lines[3];
        journal.photoFiles = lines[4].toLongLong();
        for (qsizetype i = 5; i < lines.size(); ++i) {
            const QStringList parts = lines[i].split(QLatin1Char(' '));
            if (parts.size() != 2 || !backupEntries().contains(parts[0]) ||
                (parts[1] != u"old" && parts[1] != u"new")) {
                return std::nullopt;
            }
            journal.entries << parts[0];
            if (parts[1] == u"old") {
                journal.hadLive.insert(parts[0]);
            }
        }
        return journal;
    }
};

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return content;
}

// Every entry is either still staged or already in place.
bool canFinish(const SwapJournal& journal, const LivePaths& live)
{
    for (const QString& name : journal.entries) {
        const QString path = live.pathOf(name);
        if (!exists(path + kStaging) && !exists(path)) {
            return false;
        }
    }
    return true;
}

void finishSwap(store::FileOps& files, const SwapJournal& journal, const LivePaths& live)
{
    for (const QString& name : journal.entries) {
        const QString path = live.pathOf(name);
        if (!exists(path + kStaging)) {
            continue;  // already in place
        }
        if (exists(path)) {
            files.remove(path + kPrevious);
            files.rename(path, path + kPrevious);
        }
        files.rename(path + kStaging, path);
    }
    // The note's writing syncs the support directory, and with it these renames.
    files.writeFile(live.pending,
                    pendingContent(journal.momentUtc, journal.source, journal.photoFiles));
    files.remove(live.journal);
}

void undoSwap(store::FileOps& files, const SwapJournal& journal, const LivePaths& live)
{
    for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
        const QString path = live.pathOf(*it);
        const bool swappedIn = !exists(path + kStaging) && exists(path);
        if (journal.hadLive.contains(*it)) {
            if (!exists(path + kPrevious)) {
                continue;  // never moved aside
            }
            if (swappedIn) {
                files.rename(path, path + kStaging);
            } else {
                files.remove(path);
            }
            files.rename(path + kPrevious, path);
        } else if (swappedIn) {
            files.rename(path, path + kStaging);
        }
    }
    files.remove(live.journal);
}

// Removes a file or a folder: at once without `stop`, otherwise file by file
// until `stop` is set; what is left then is removed the next time.
void removeUnlessStopped(store::FileOps& files, const QString& path, const std::atomic_bool* stop)
{
    if (!exists(path)) {
        return;
    }
    if (stop && isRealFolder(path)) {
        for (const QString& relative : files.listFiles(path)) {
            if (*stop) {
                return;
            }
            files.remove(joined(path, relative));
        }
    }
    if (!stop || !*stop) {
        files.remove(path);
    }
}

// The work copies of a restore and the data it replaced, once no swap is
// under way: nothing reads them any more.
void removeRestoreLeftovers(store::FileOps& files, const LivePaths& live,
                            const std::atomic_bool* stop = nullptr)
{
    for (const QString& path : {live.database, live.photos, live.branding}) {
        removeUnlessStopped(files, path + kStaging, stop);
        if (exists(path)) {
            removeUnlessStopped(files, path + kPrevious, stop);
        }
    }
    if (stop && *stop) {
        return;
    }
    for (const QString& suffix : kJournalSuffixes) {
        files.remove(live.database + kStaging + suffix);
    }
    files.remove(live.journal + kWriteTemporary);
    files.remove(live.pending + kWriteTemporary);
}

// The leftovers removed on the removal's thread: nobody waits for them.
void removeRestoreLeftoversLater(std::shared_ptr<store::FileOps> files, const LivePaths& live)
{
    LeftoverRemoval::instance().start(
        [files = std::move(files), live](const std::atomic_bool& stop) {
            removeRestoreLeftovers(*files, live, &stop);
        });
}

// A swap the journal says was under way is finished from the staged copies,
// which were complete and durable before it began, unless it was being
// undone or a staged copy is gone; then it is undone. Without a journal, a
// previous copy whose live entry is missing goes back in place. Renames
// only: the work copies are left to removeRestoreLeftovers.
void recoverRestore(store::FileOps& files, const LivePaths& live)
{
    if (exists(live.journal)) {
        const std::optional<QByteArray> content = readWhole(live.journal);
        const std::optional<SwapJournal> journal =
            content ? SwapJournal::parse(*content) : std::nullopt;
        if (journal && !journal->rollingBack && canFinish(*journal, live)) {
            finishSwap(files, *journal, live);
        } else if (journal) {
            undoSwap(files, *journal, live);
        } else if (content) {
            files.remove(live.journal);  // unreadable as a journal: nothing was swapped under it
        }
    }
    for (const QString& path : {live.database, live.photos, live.branding}) {
        if (!exists(path) && exists(path + kPrevious)) {
            files.rename(path + kPrevious, path);
        }
    }
}

// A backup cut short by the end of the process: its folder, noted in the
// support directory, is brought back to one whole backup.
void recoverBackupNote(store::FileOps& files, const LivePaths& live)
{
    if (!exists(live.backupNote)) {
        return;
    }
    const std::optional<QByteArray> content = readWhole(live.backupNote);
    const QString target = content ? QString::fromUtf8(*content) : QString();
    if (!target.isEmpty() && !hasLineBreak(target) && QFileInfo(target).isDir()) {
        recoverBackupFolder(files, target);
    }
    files.remove(live.backupNote);
}

void checkSourceFolder(const store::DataDir& dataDir, const QString& folder)
{
    // Another process on this support folder would go on writing into the
    // database the restore replaces, and lose what it wrote.
    if (store::instanceLockHeldElsewhere(dataDir)) {
        throw BackupException(kDatabaseInUse);
    }
    if (hasLineBreak(folder)) {
        throw BackupException(kLineBreakInPath);
    }
    if (isInsideDataDirectory(dataDir, folder)) {
        throw BackupException(kSourceInsideDataDir);
    }
    if (!BackupService::looksLikeBackup(folder)) {
        throw BackupException(kNotABackup);
    }
}

// Copies the backup's database to its staging name and checks that copy,
// which is the file that becomes the live one.
void stageDatabase(store::FileOps& files, const Entry& entry)
{
    files.remove(entry.staging());
    for (const QString& suffix : kJournalSuffixes) {
        files.remove(entry.staging() + suffix);
    }
    files.copyFile(entry.source, entry.staging());
    BackupService::verifyBackupDatabase(entry.staging());
}

// The staged restore. Until the swap nothing live is touched; the swap is a
// series of renames under a journal, undone on failure; the pending note is
// the point after which the restore counts as done.
qint64 restoreNow(store::FileOps& files, const store::DataDir& dataDir, const LivePaths& live,
                  const QString& folder, const QString& momentUtc)
{
    checkSourceFolder(dataDir, folder);
    // The leftovers of an earlier restore may still be going away.
    LeftoverRemoval::instance().wait();
    files.makePath(live.root);
    recoverRestore(files, live);
    removeRestoreLeftovers(files, live);

    std::vector<Entry> entries{
        {kDatabaseName, live.database, joined(folder, kDatabaseName), false}};
    for (const QString& name : {kPhotosName, kBrandingName}) {
        const QString source = joined(folder, name);
        if (isRealFolder(source)) {
            entries.push_back({name, live.pathOf(name), source, true});
        }
    }
    auto removeStaging = [&] {
        for (const Entry& entry : entries) {
            removeQuietly(files, entry.staging());
        }
    };

    // 1. Staging, checked and made durable; previous copies and the old
    // database's journals cleared away.
    qint64 photoFiles = 0;
    SwapJournal journal;
    journal.momentUtc = momentUtc;
    journal.source = folder;
    try {
        QStringList written;
        for (const Entry& entry : entries) {
            if (entry.folder) {
                files.remove(entry.staging());
                const TreeCopy copied = copyTree(files, entry.source, entry.staging());
                written << copied.written;
                if (entry.live == live.photos) {
                    photoFiles = copied.files;
                }
            } else {
                stageDatabase(files, entry);
                written << entry.staging();
            }
        }
        for (const Entry& entry : entries) {
            files.remove(entry.previous());
        }
        // The journals of the previous database must never meet the restored one.
        for (const QString& suffix : kJournalSuffixes) {
            files.remove(live.database + suffix);
        }
        files.syncWritten(live.root, written);

        journal.photoFiles = photoFiles;
        for (const Entry& entry : entries) {
            journal.entries << entry.name;
            if (exists(entry.live)) {
                journal.hadLive.insert(entry.name);
            }
        }
        files.writeFile(live.journal, journal.text());
    } catch (...) {
        removeStaging();
        removeQuietly(files, live.journal);
        throw;
    }

    // 2. The swap, and the pending note as its last step.
    std::vector<std::pair<QString, QString>> renamed;
    auto move = [&](const QString& from, const QString& to) {
        files.rename(from, to);
        renamed.emplace_back(from, to);
    };
    try {
        for (const Entry& entry : entries) {
            if (journal.hadLive.contains(entry.name)) {
                move(entry.live, entry.previous());
            }
            move(entry.staging(), entry.live);
        }
        // Written durably with a sync of the support directory, which makes
        // the renames above durable too.
        files.writeFile(live.pending, pendingContent(momentUtc, folder, photoFiles));
    } catch (...) {
        const QString reason = store::errorText(std::current_exception());
        // Should the undo be cut short too, the next start goes on undoing.
        journal.rollingBack = true;
        try {
            files.writeFile(live.journal, journal.text());
        } catch (...) {
        }
        QString rollbackError;
        for (auto it = renamed.rbegin(); it != renamed.rend(); ++it) {
            try {
                files.rename(it->second, it->first);
            } catch (...) {
                if (rollbackError.isEmpty()) {
                    rollbackError = store::errorText(std::current_exception());
                }
            }
        }
        if (!rollbackError.isEmpty()) {
            throw BackupException(kRollbackFailed.arg(reason, rollbackError), true);
        }
        removeStaging();
        removeQuietly(files, live.journal);
        throw BackupException(kSwapFailed.arg(reason));
    }

    // 3. Done: the journal can go. The previous data goes once the restore
    // has answered (removeRestoreLeftoversLater), or at the next start.
    removeQuietly(files, live.journal);
    return photoFiles;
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
    const store::SqlRows checkpointed = co_await db.select(kCheckpoint);
    Q_UNUSED(checkpointed);
    if (!QFileInfo(db.filePath()).isFile()) {
        throw BackupException(kDatabaseMissing + db.filePath());
    }

    std::shared_ptr<store::FileOps> files = files_;
    const BackupPaths paths{target, photosPath_, brandingPath_, backupNotePath_};
    auto prepare = [files, paths] {
        prepareTarget(*files, paths.target, paths.note);
    };
    co_await store::runInBackground(std::move(prepare));

    BackupResult result;
    try {
        const QString copyPath = joined(target, kDatabaseName + kWork);
        std::function<void(store::SqliteConnection&)> copy =
            [copyPath](store::SqliteConnection& c) {
                copyDatabase(c.handle(), copyPath);
            };
        co_await db.run<void>(std::move(copy));

        const QString createdLocal = clock_.nowLocal().toIsoString();
        auto copyFiles = [files, paths, createdLocal] {
            return copyFilesNow(*files, paths, createdLocal);
        };
        result = co_await store::runInBackground(std::move(copyFiles));
    } catch (...) {
        undoBackupQuietly(*files, paths);
        throw;
    }

    // Written after the copy was taken, so the backup does not hold it.
    store::AuditLog log(db, clock_);
    const QString details = kPhotoCountDetail + QString::number(result.photoFiles);
    co_await log.record(db, store::AuditAction::backedUp, kAuditEntity, target, details);
    co_return result;
}

bool BackupService::looksLikeBackup(const QString& folder)
{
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
        file.close();
    }
    if (!read) {
        removeQuietly(*files_, pendingPath_);
        return std::nullopt;
    }
    files_->remove(pendingPath_);

    const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    PendingRestore pending;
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
