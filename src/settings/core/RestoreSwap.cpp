#include "settings/core/RestoreSwap.h"

#include "settings/core/BackupFiles.h"
#include "settings/core/BackupService.h"
#include "settings/core/LeftoverRemoval.h"
#include "settings/core/RestoreLeftovers.h"

#include "store/files/InstanceLock.h"
#include "store/records/ErrorText.h"

#include <utility>
#include <vector>

namespace welmora::settings::detail {
namespace {

const QString kStaging = QString::fromLatin1(kStagingSuffix);
const QString kPrevious = QString::fromLatin1(kPreviousSuffix);

const QString kSourceInsideDataDir = QStringLiteral(
    "Nie można odtworzyć danych z katalogu danych programu ani z jego podkatalogu. Wskaż "
    "katalog kopii zapasowej poza nim.");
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

// One live entry that a restore replaces: the database file or a folder.
struct Entry {
    QString name;  // "app.db", "photos", "branding"
    QString live;
    QString source;  // in the backup
    bool folder = false;

    QString staging() const { return live + kStaging; }
    QString previous() const { return live + kPrevious; }
};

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

// The database and the backup's folders that a restore of `folder` replaces,
// in swap order.
std::vector<Entry> restoreEntries(const LivePaths& live, const QString& folder)
{
    std::vector<Entry> entries{
        {kDatabaseName, live.database, joined(folder, kDatabaseName), false}};
    for (const QString& name : {kPhotosName, kBrandingName}) {
        const QString source = joined(folder, name);
        if (isRealFolder(source)) {
            entries.push_back({name, live.pathOf(name), source, true});
        }
    }
    return entries;
}

void removeStaging(store::FileOps& files, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        removeQuietly(files, entry.staging());
    }
}

// Every entry copied to its staging name, the database checked; returns the
// copies, for making them durable, and sets the journal's photo count.
QStringList copyToStaging(store::FileOps& files, const LivePaths& live,
                          const std::vector<Entry>& entries, SwapJournal& journal)
{
    QStringList written;
    for (const Entry& entry : entries) {
        if (entry.folder) {
            files.remove(entry.staging());
            const TreeCopy copied = copyTree(files, entry.source, entry.staging());
            written << copied.written;
            if (entry.live == live.photos) {
                journal.photoFiles = copied.files;
            }
        } else {
            stageDatabase(files, entry);
            written << entry.staging();
        }
    }
    return written;
}

// Step 1: the staging, checked and made durable; previous copies and the old
// database's journals cleared away; the swap journal written. On failure the
// staging and the journal go and nothing live has changed.
SwapJournal stageRestore(store::FileOps& files, const LivePaths& live,
                         const std::vector<Entry>& entries, const QString& folder,
                         const QString& momentUtc)
{
    SwapJournal journal;
    journal.momentUtc = momentUtc;
    journal.source = folder;
    try {
        const QStringList written = copyToStaging(files, live, entries, journal);
        for (const Entry& entry : entries) {
            files.remove(entry.previous());
        }
        // The journals of the previous database must never meet the restored one.
        for (const QString& suffix : kJournalSuffixes) {
            files.remove(live.database + suffix);
        }
        files.syncWritten(live.root, written);

        for (const Entry& entry : entries) {
            journal.entries << entry.name;
            if (exists(entry.live)) {
                journal.hadLive.insert(entry.name);
            }
        }
        files.writeFile(live.journal, journal.text());
    } catch (...) {
        removeStaging(files, entries);
        removeQuietly(files, live.journal);
        throw;
    }
    return journal;
}

using Renames = std::vector<std::pair<QString, QString>>;

// Puts back what the swap renamed, last first; returns the first failure's
// text, empty when every rename was undone.
QString undoRenames(store::FileOps& files, const Renames& renamed)
{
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
    return rollbackError;
}

// Step 2: the swap, and the pending note as its last step. A failure is
// undone and raised as BackupException; one whose undo fails too says so.
void swapIn(store::FileOps& files, const LivePaths& live, const std::vector<Entry>& entries,
            SwapJournal journal)
{
    Renames renamed;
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
        files.writeFile(live.pending,
                        pendingContent(journal.momentUtc, journal.source, journal.photoFiles));
    } catch (...) {
        const QString reason = store::errorText(std::current_exception());
        // Should the undo be cut short too, the next start goes on undoing.
        journal.rollingBack = true;
        try {
            files.writeFile(live.journal, journal.text());
        } catch (...) {
        }
        const QString rollbackError = undoRenames(files, renamed);
        if (!rollbackError.isEmpty()) {
            throw BackupException(kRollbackFailed.arg(reason, rollbackError), true);
        }
        removeStaging(files, entries);
        removeQuietly(files, live.journal);
        throw BackupException(kSwapFailed.arg(reason));
    }
}

}  // namespace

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

qint64 restoreNow(store::FileOps& files, const store::DataDir& dataDir, const LivePaths& live,
                  const QString& folder, const QString& momentUtc)
{
    checkSourceFolder(dataDir, folder);
    // The leftovers of an earlier restore may still be going away.
    LeftoverRemoval::instance().wait();
    files.makePath(live.root);
    recoverRestore(files, live);
    removeRestoreLeftovers(files, live);

    const std::vector<Entry> entries = restoreEntries(live, folder);
    const SwapJournal journal = stageRestore(files, live, entries, folder, momentUtc);
    swapIn(files, live, entries, journal);

    // Done: the journal can go. The previous data goes once the restore
    // has answered (removeRestoreLeftoversLater), or at the next start.
    removeQuietly(files, live.journal);
    return journal.photoFiles;
}

}  // namespace welmora::settings::detail
