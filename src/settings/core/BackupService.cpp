#include "settings/core/BackupService.h"

#include "store/files/PathGuards.h"
#include "store/records/ErrorText.h"
#include "store/records/StoreErrors.h"
#include "store/repositories/AuditLog.h"
#include "store/schema/AppDatabase.h"
#include "store/sql/Background.h"
#include "store/sql/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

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
const QString kStaging = QString::fromLatin1(kStagingSuffix);
const QString kPrevious = QString::fromLatin1(kPreviousSuffix);
// The database copy of a backup is written under this name and renamed to
// "app.db" once it is whole.
const QString kDatabaseInProgress = QStringLiteral("app.db.zapisywanie");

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
const QString kDatabaseMissing = QStringLiteral("Nie znaleziono pliku bazy danych: ");
const QString kCannotCreateTarget = QStringLiteral(
    "Nie można utworzyć katalogu kopii zapasowej. Sprawdź, czy masz uprawnienia do zapisu w tej "
    "lokalizacji. (%1)");
const QString kNotABackup = QStringLiteral(
    "Wskazany katalog nie wygląda na kopię zapasową tej aplikacji (brak pliku app.db lub "
    "welmora-backup.txt).");
const QString kCannotOpen = QStringLiteral(
    "Plik bazy w kopii zapasowej jest uszkodzony i nie może zostać otwarty (%1). Spróbuj wskazać "
    "wcześniejszą kopię.");
const QString kDamaged = QStringLiteral(
    "Plik bazy w kopii zapasowej jest uszkodzony i nie może zostać odtworzony (%1). Spróbuj "
    "wskazać wcześniejszą kopię.");
const QString kTooNew = QStringLiteral(
    "Ta kopia zapasowa pochodzi z nowszej wersji Welmora (schemat %1), a ta instalacja obsługuje "
    "schemat do %2. Zaktualizuj program przed odtworzeniem tej kopii.");
const QString kUnknownVersion = QStringLiteral(
    "Plik bazy w kopii zapasowej ma nieznaną wersję schematu (%1) i nie może zostać odtworzony. "
    "Spróbuj wskazać wcześniejszą kopię.");
const QString kForeignSchema = QStringLiteral(
    "Plik bazy w kopii zapasowej zawiera nieznane wyzwalacze lub widoki i nie może zostać "
    "odtworzony.");
const QString kSwapFailed = QStringLiteral(
    "Nie udało się podmienić danych programu na dane z kopii zapasowej (%1). Poprzednie dane "
    "zostały przywrócone bez zmian.");
const QString kRollbackFailed = QStringLiteral(
    "Nie udało się podmienić danych programu na dane z kopii zapasowej (%1), a przywrócenie "
    "poprzednich danych również się nie powiodło (%2). Część danych może pochodzić z kopii, a "
    "część sprzed odtwarzania. Poprzednie pliki pozostały w katalogu danych programu pod nazwami "
    "z końcówką „.przed-odtworzeniem” — nie usuwaj ich. Zamknij program, uruchom go ponownie i "
    "odtwórz kopię jeszcze raz.");

QString joined(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

bool exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void removeQuietly(store::FileOps& files, const QString& path)
{
    try {
        files.remove(path);
    } catch (...) {
        // Clean-up after a failure: the first error is the one to report.
    }
}

// ---- backup ---------------------------------------------------------------

struct TreeCopy {
    qint64 files = 0;
    qint64 bytes = 0;
};

// Every file below `source` to the same relative path below `target`; links
// are skipped. Stops at the first failure; files copied so far stay.
TreeCopy copyTree(store::FileOps& files, const QString& source, const QString& target)
{
    TreeCopy copied;
    QSet<QString> folders;
    for (const QString& relative : files.listFiles(source)) {
        const QString to = joined(target, relative);
        const QString folder = QFileInfo(to).absolutePath();
        if (!folders.contains(folder)) {
            files.makePath(folder);
            folders.insert(folder);
        }
        const QString from = joined(source, relative);
        files.copyFile(from, to);
        copied.bytes += QFileInfo(from).size();
        ++copied.files;
    }
    return copied;
}

QByteArray markerContent(const QString& createdLocal, qint64 photoFiles)
{
    const QString text = kMarkerTitle + kMarkerCreated + createdLocal + QLatin1Char('\n') +
                         kMarkerPhotos + QString::number(photoFiles) + QLatin1Char('\n') +
                         kMarkerNote;
    return text.toUtf8();
}

bool isInsideDataDirectory(const store::DataDir& dataDir, const QString& target)
{
    // A file in the target lies below the support directory exactly when the
    // target is that directory or one of its subfolders.
    try {
        store::ensureInsideDataDirectory(dataDir, joined(target, kMarkerName));
        return true;
    } catch (const store::InvalidArgumentException&) {
        return false;
    }
}

// Makes the target folder and takes away what would let a half-written copy
// pass for a backup: the marker of an earlier backup goes first.
void prepareTarget(store::FileOps& files, const QString& target)
{
    try {
        files.makePath(target);
    } catch (const store::FileSystemException& e) {
        throw BackupException(
            kCannotCreateTarget.arg(e.detail().isEmpty() ? e.message() : e.detail()));
    }
    files.remove(joined(target, kMarkerName));
    files.remove(joined(target, kDatabaseInProgress));
}

QString sqliteMessage(sqlite3* db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Runs on the database worker: SQLite's online backup of the open connection
// into a new file, switched to a rollback journal so the copy is one file.
void copyDatabase(sqlite3* source, const QString& copyPath)
{
    sqlite3* copy = nullptr;
    auto fail = [&](const QString& reason) {
        sqlite3_close_v2(copy);
        QFile::remove(copyPath);
        throw store::FileSystemException(QStringLiteral("Nie udało się skopiować bazy danych"),
                                         copyPath, reason);
    };
    const QByteArray path = copyPath.toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) {
        fail(sqliteMessage(copy, rc));
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (!backup) {
        fail(sqliteMessage(copy, SQLITE_ERROR));
    }
    rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        fail(QString::fromUtf8(sqlite3_errstr(rc)));
    }
    rc = sqlite3_exec(copy, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fail(sqliteMessage(copy, rc));
    }
    rc = sqlite3_close(copy);
    if (rc != SQLITE_OK) {
        fail(sqliteMessage(copy, rc));
    }
}

struct LiveFolders {
    QString photos;
    QString branding;
};

// Everything after the database copy: the copy renamed into place, the
// folders, then the marker as the very last file.
BackupResult copyFilesNow(store::FileOps& files, const QString& target, const LiveFolders& live,
                          const QString& createdLocal)
{
    const QString database = joined(target, kDatabaseName);
    files.remove(database);
    files.rename(joined(target, kDatabaseInProgress), database);

    TreeCopy photos;
    if (QFileInfo(live.photos).isDir()) {
        photos = copyTree(files, live.photos, joined(target, kPhotosName));
    }
    if (QFileInfo(live.branding).isDir()) {
        copyTree(files, live.branding, joined(target, kBrandingName));
    }
    files.writeFile(joined(target, kMarkerName), markerContent(createdLocal, photos.files));
    return BackupResult{target, QFileInfo(database).size(), photos.files, photos.bytes};
}

// ---- verification -----------------------------------------------------------

struct QueryError {
    QString message;
};

// The rows of a statement that takes no values, each cell as text.
std::vector<QStringList> queryText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        throw QueryError{sqliteMessage(db, rc)};
    }
    std::vector<QStringList> rows;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            row << (text ? QString::fromUtf8(text) : QString());
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        throw QueryError{sqliteMessage(db, rc)};
    }
    return rows;
}

void checkIntegrity(sqlite3* db)
{
    std::vector<QStringList> rows;
    try {
        rows = queryText(db, "PRAGMA integrity_check");
    } catch (const QueryError& e) {
        throw BackupException(kDamaged.arg(e.message));
    }
    const QString verdict = rows.empty() || rows.front().isEmpty() ? QString() : rows.front()[0];
    if (verdict != u"ok") {
        throw BackupException(kDamaged.arg(QStringLiteral("integrity_check: ") + verdict));
    }
}

void checkVersion(sqlite3* db)
{
    std::vector<QStringList> rows;
    try {
        rows = queryText(db, "PRAGMA user_version");
    } catch (const QueryError& e) {
        throw BackupException(kDamaged.arg(e.message));
    }
    const qint64 version = rows.empty() ? 0 : rows.front().value(0).toLongLong();
    if (version > store::AppDatabase::schemaVersion) {
        throw BackupException(kTooNew.arg(version).arg(store::AppDatabase::schemaVersion));
    }
    if (version < 0) {
        throw BackupException(kUnknownVersion.arg(version));
    }
}

// Triggers run with the program's rights at every write, and views at every
// read of them, so a foreign file may carry only our own guards, word for
// word. A missing guard is created again at the next opening.
void checkTriggersAndViews(sqlite3* db)
{
    std::vector<QStringList> rows;
    try {
        rows = queryText(
            db, "SELECT type, name, sql FROM sqlite_master WHERE type IN ('trigger', 'view')");
    } catch (const QueryError& e) {
        throw BackupException(kDamaged.arg(e.message));
    }
    for (const QStringList& row : rows) {
        bool known = false;
        if (row.value(0) == u"trigger") {
            for (const store::GuardTrigger& guard : store::AppDatabase::triggerStatements()) {
                if (guard.name == row.value(1) && guard.storedSql() == row.value(2)) {
                    known = true;
                    break;
                }
            }
        }
        if (!known) {
            throw BackupException(kForeignSchema);
        }
    }
}

// ---- restore ----------------------------------------------------------------

// One live entry that a restore replaces: the database file or a folder.
struct Entry {
    QString live;
    QString source;  // in the backup
    bool folder = false;

    QString staging() const { return live + kStaging; }
    QString previous() const { return live + kPrevious; }
};

struct LivePaths {
    QString database;
    QString photos;
    QString branding;
    QString pending;
};

void repairNow(store::FileOps& files, const LivePaths& live)
{
    for (const QString& path : {live.database, live.photos, live.branding}) {
        const QString previous = path + kPrevious;
        if (!exists(path) && exists(previous)) {
            files.rename(previous, path);
        }
    }
}

QByteArray pendingContent(const QString& momentUtc, const QString& folder, qint64 photoFiles)
{
    return (momentUtc + QLatin1Char('\n') + folder + QLatin1Char('\n') +
            QString::number(photoFiles))
        .toUtf8();
}

// The staged restore. Until the swap nothing live is touched; the swap is a
// series of renames undone on failure; the pending note is the point after
// which the restore counts as done.
qint64 restoreNow(store::FileOps& files, const LivePaths& live, const QString& folder,
                  const QString& momentUtc)
{
    BackupService::verifyBackupDatabase(joined(folder, kDatabaseName));
    files.makePath(QFileInfo(live.database).absolutePath());
    repairNow(files, live);

    std::vector<Entry> entries{{live.database, joined(folder, kDatabaseName), false}};
    const QString photosSource = joined(folder, kPhotosName);
    if (QFileInfo(photosSource).isDir()) {
        entries.push_back({live.photos, photosSource, true});
    }
    const QString brandingSource = joined(folder, kBrandingName);
    if (QFileInfo(brandingSource).isDir()) {
        entries.push_back({live.branding, brandingSource, true});
    }
    auto removeStaging = [&] {
        for (const Entry& entry : entries) {
            removeQuietly(files, entry.staging());
        }
    };

    // 1. Staging, and the previous copies of an earlier restore cleared away.
    qint64 photoFiles = 0;
    try {
        for (const Entry& entry : entries) {
            files.remove(entry.staging());
            if (entry.folder) {
                files.makePath(entry.staging());
                const TreeCopy copied = copyTree(files, entry.source, entry.staging());
                if (entry.live == live.photos) {
                    photoFiles = copied.files;
                }
            } else {
                files.copyFile(entry.source, entry.staging());
            }
        }
        for (const Entry& entry : entries) {
            files.remove(entry.previous());
        }
        // The journal of the previous database must never meet the restored one.
        files.remove(live.database + QStringLiteral("-wal"));
        files.remove(live.database + QStringLiteral("-shm"));
    } catch (...) {
        removeStaging();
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
            if (exists(entry.live)) {
                move(entry.live, entry.previous());
            }
            move(entry.staging(), entry.live);
        }
        files.writeFile(live.pending, pendingContent(momentUtc, folder, photoFiles));
    } catch (...) {
        const QString reason = store::errorText(std::current_exception());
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
        throw BackupException(kSwapFailed.arg(reason));
    }

    // 3. Done: the previous data can go. What cannot be removed now is
    // removed by the next restore.
    for (const Entry& entry : entries) {
        removeQuietly(files, entry.previous());
    }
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
      pendingPath_(dataDir_.filePath(kPendingName))
{
}

QCoro::Task<BackupResult> BackupService::createBackup(QString target, store::AppDatabase& db)
{
    if (isInsideDataDirectory(dataDir_, target)) {
        throw BackupException(kTargetInsideDataDir);
    }
    const store::SqlRows checkpointed = co_await db.select(kCheckpoint);
    Q_UNUSED(checkpointed);
    if (!QFileInfo(db.filePath()).isFile()) {
        throw BackupException(kDatabaseMissing + db.filePath());
    }

    std::shared_ptr<store::FileOps> files = files_;
    auto prepare = [files, target] {
        prepareTarget(*files, target);
    };
    co_await store::runInBackground(std::move(prepare));

    const QString copyPath = joined(target, kDatabaseInProgress);
    std::function<void(store::SqliteConnection&)> copy = [copyPath](store::SqliteConnection& c) {
        copyDatabase(c.handle(), copyPath);
    };
    co_await db.run<void>(std::move(copy));

    const LiveFolders live{photosPath_, brandingPath_};
    const QString createdLocal = clock_.nowLocal().toIsoString();
    auto copyFiles = [files, target, live, createdLocal] {
        return copyFilesNow(*files, target, live, createdLocal);
    };
    BackupResult result = co_await store::runInBackground(std::move(copyFiles));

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
    sqlite3* db = nullptr;
    const QByteArray path = databaseFile.toUtf8();
    const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = sqliteMessage(db, rc);
        sqlite3_close_v2(db);
        throw BackupException(kCannotOpen.arg(reason));
    }
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{db};
    checkIntegrity(db);
    checkVersion(db);
    checkTriggersAndViews(db);
}

QCoro::Task<RestoreResult> BackupService::restore(QString folder)
{
    if (!looksLikeBackup(folder)) {
        throw BackupException(kNotABackup);
    }
    const LivePaths live{databasePath_, photosPath_, brandingPath_, pendingPath_};
    const QString momentUtc = clock_.now().toUtc().toIsoString();
    std::shared_ptr<store::FileOps> files = files_;
    auto work = [files, live, folder, momentUtc] {
        return restoreNow(*files, live, folder, momentUtc);
    };
    const qint64 photoFiles = co_await store::runInBackground(std::move(work));
    co_return RestoreResult{photoFiles};
}

void BackupService::repairInterruptedRestore()
{
    repairNow(*files_, LivePaths{databasePath_, photosPath_, brandingPath_, pendingPath_});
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
