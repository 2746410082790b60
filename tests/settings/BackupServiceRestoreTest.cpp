/*
 * Drives restores against live data that differ from the backup and compares snapshots of whole
 * file trees. The fixture's file operations log their calls and can fail, pause or end the process
 * at a chosen one. The tests follow a restore through its stages: checking the source, staging
 * under ".restoring" names, swapping by renames with the old data kept as ".przed-odtworzeniem",
 * writing the pending note, and removing the old data in the background. At the next start
 * recoverInterruptedWork() runs before the database opens, and finishPendingRestore() then turns
 * the note into an audit entry.
 */
#include "settings/core/LeftoverRemoval.h"
#include "support/BackupFixture.h"

#include <sqlite3.h>

#include <thread>

using namespace welmora;
using settings::BackupException;
using settings::BackupService;
using store::FileOpKind;
using test::BackupFixture;

namespace {

// A backup of the live data in the fixture's outside folder, then live data
// that differ from it, with the database closed as a restore requires.
struct RestoreFixture : BackupFixture {
    QString backupFolder = target();
    QMap<QString, QByteArray> backupTree;
    QMap<QString, QByteArray> liveBefore;

    // Without the real sync for the tests that run hundreds of restores.
    explicit RestoreFixture(bool realSync = true)
    {
        files->setRealSync(realSync);
        putLiveFiles();
        record(QStringLiteral("in-backup"));
        backup(backupFolder);
        backupTree = test::snapshotTree(backupFolder);

        // From here on the live data differ from the backup in each part: an audit entry in the
        // database, one more photo and another logo. A part that was not swapped therefore shows
        // up in a comparison.
        record(QStringLiteral("after-backup"));
        test::writeBytes(live("photos/2026/p2/new.jpg"), "taken after the backup");
        test::writeBytes(live("branding/logo.png"), "new logo");
        closeDatabase();
        liveBefore = test::snapshotTree(dir.path());
        // Log positions used by the tests then count from the restore, not from this preparation.
        files->clearLog();
    }

    // The restore, and the removal of what it replaced that follows it.
    settings::RestoreResult restore()
    {
        // The service answers while the replaced data may still be on disk, so a snapshot taken
        // without the wait could catch a half-deleted tree. If the restore throws, the wait is not
        // reached.
        const settings::RestoreResult result = test::await(service.restore(backupFolder));
        BackupService::waitForLeftoverRemoval();
        return result;
    }
    void checkSource() { service.checkRestoreSource(backupFolder); }

    // The live entries below `folder` ("photos") as a tree of their own.
    QMap<QString, QByteArray> subtree(const QMap<QString, QByteArray>& tree, const QString& folder)
    {
        // The slash keeps similar names apart: for "photos", the key "photos/2026/p2/new.jpg"
        // becomes "2026/p2/new.jpg", while "photos.restoring/2026" and the entry "photos" itself
        // are left out.
        QMap<QString, QByteArray> part;
        for (auto it = tree.begin(); it != tree.end(); ++it) {
            if (it.key().startsWith(folder + "/")) {
                part.insert(it.key().mid(folder.size() + 1), it.value());
            }
        }
        return part;
    }

    // Looks at the top level only, and at names that end in one of the two suffixes.
    // "app.db.restoring-wal" is not matched, so a test that cares about such a file has to compare
    // whole snapshots.
    QStringList workNames() const
    {
        return QDir(dir.path())
            .entryList({"*.restoring", "*.przed-odtworzeniem"},
                       QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

}  // namespace

TEST(BackupServiceRestore, ReplacesTheDataAndLeavesANoteForTheNextStart)
{
    RestoreFixture f;
    // Journal files of the previous database must not meet the restored one.
    test::writeBytes(f.live("app.db-wal"), "old journal");
    test::writeBytes(f.live("app.db-shm"), "old index");

    const settings::RestoreResult result = f.restore();

    EXPECT_EQ(result.photoFiles, 3);
    const auto after = test::snapshotTree(f.dir.path());
    EXPECT_EQ(after.value("app.db"), f.backupTree.value("app.db"));
    EXPECT_EQ(f.subtree(after, "photos"), f.subtree(f.backupTree, "photos"));
    EXPECT_EQ(f.subtree(after, "branding"), f.subtree(f.backupTree, "branding"));
    EXPECT_FALSE(after.contains("app.db-wal"));
    EXPECT_FALSE(after.contains("app.db-shm"));
    EXPECT_TRUE(f.workNames().isEmpty());
    EXPECT_EQ(QString::fromUtf8(after.value("restore-pending.txt")),
              "2026-03-14T09:20:30.000Z\n" + f.backupFolder + "\n3");

    // SQLite would take a journal lying beside the restored file for its own, so it has to go
    // before the rename that gives the restored database its live name.
    const qsizetype walRemoved = f.files->indexOf("remove " + f.live("app.db-wal"));
    const qsizetype databaseIn =
        f.files->indexOf("rename " + f.live("app.db.restoring") + " -> " + f.live("app.db"));
    // An entry that is not in the log gives -1, which would pass the comparison below as the
    // smaller number.
    ASSERT_GE(walRemoved, 0);
    ASSERT_GE(databaseIn, 0);
    EXPECT_LT(walRemoved, databaseIn);
    // With the next check this fixes the order: photos in, then the note, then the last removal of
    // the old photos. A note that was never written gives -1 and fails here.
    EXPECT_LT(f.files->indexOf("rename " + f.live("photos.restoring")),
              f.files->indexOf("write " + f.live("restore-pending.txt")));
    EXPECT_LT(f.files->indexOf("write " + f.live("restore-pending.txt")),
              f.files->lastIndexOf("remove " + f.live("photos.przed-odtworzeniem")));

    // The next start opens the restored data and records the restore once.
    store::AppDatabase reopened(f.dir.dataDir());
    // The first call takes the note and writes the audit entry; the second finds no note and must
    // add nothing. The entry "after-backup" belonged to the replaced database, so it is missing
    // from the list below.
    test::await(settings::finishPendingRestore(reopened, f.dir.dataDir(), f.clock, f.files));
    test::await(settings::finishPendingRestore(reopened, f.dir.dataDir(), f.clock, f.files));
    EXPECT_FALSE(QFile::exists(f.live("restore-pending.txt")));
    test::await(reopened.close());
    // The backup's own entry is only in the database it was taken from.
    EXPECT_EQ(test::auditOfFile(f.live("app.db")),
              QStringList({"created|in-backup|", "restored|" + f.backupFolder + "|Zdjęć: 3"}));
}

TEST(BackupServiceRestore, OlderBackupIsRestoredAndUpgradedAtTheNextOpening)
{
    RestoreFixture f;
    // This sets only the version number; the tables stay as they are. 5 is below the 7 expected
    // after the next opening, whereas the 8 in RefusedBackupChangesNothing is above it and is
    // refused.
    test::execFile(f.backupFolder + "/app.db", "PRAGMA user_version = 5");
    f.restore();
    store::AppDatabase reopened(f.dir.dataDir());
    EXPECT_FALSE(test::await(store::probeDatabase(reopened)));
    test::await(reopened.close());
    EXPECT_EQ(test::joinRows(test::queryFile(f.live("app.db"), "PRAGMA user_version")),
              QStringList{"7"});
}

// A missing folder means that there is nothing to swap in, not that the live folder should become
// empty. The live photos stay, even new.jpg taken after the backup, while the database and the
// branding come from the backup.
TEST(BackupServiceRestore, BackupWithoutPhotosLeavesTheLivePhotosAsTheyAre)
{
    RestoreFixture f;
    ASSERT_TRUE(QDir(f.backupFolder + "/photos").removeRecursively());
    EXPECT_EQ(f.restore().photoFiles, 0);
    const auto after = test::snapshotTree(f.dir.path());
    EXPECT_EQ(f.subtree(after, "photos"), f.subtree(f.liveBefore, "photos"));
    EXPECT_EQ(after.value("app.db"), f.backupTree.value("app.db"));
    EXPECT_EQ(f.subtree(after, "branding"), f.subtree(f.backupTree, "branding"));
    EXPECT_TRUE(QString::fromUtf8(after.value("restore-pending.txt")).endsWith("\n0"));
}

TEST(BackupServiceRestore, RefusedBackupChangesNothing)
{
    struct Case {
        const char* what;
        void (*spoil)(const QString& folder);
        const char* messageStart;
    };
    // Each lambda spoils one thing in a backup that is otherwise complete, so only that can cause
    // the refusal. The view reads no table and is refused all the same.
    const Case cases[] = {
        {"no marker", [](const QString& folder) { QFile::remove(folder + "/welmora-backup.txt"); },
         "Wskazany katalog nie wygląda na kopię zapasową tej aplikacji"},
        {"newer schema",
         [](const QString& folder) {
             test::execFile(folder + "/app.db", "PRAGMA user_version = 8");
         },
         "Ta kopia zapasowa pochodzi z nowszej wersji Welmora (schemat 8)"},
        {"extra view",
         [](const QString& folder) {
             test::execFile(folder + "/app.db", "CREATE VIEW v AS SELECT 1");
         },
         "Plik bazy w kopii zapasowej zawiera nieznane wyzwalacze lub widoki"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreFixture f;
        c.spoil(f.backupFolder);
        try {
            f.restore();
            ADD_FAILURE() << "restored";
        } catch (const BackupException& e) {
            EXPECT_TRUE(e.message().startsWith(c.messageStart)) << e.message().toStdString();
            EXPECT_FALSE(e.rollbackFailed());
        }
        EXPECT_EQ(test::snapshotTree(f.dir.path()), f.liveBefore);
    }
}

TEST(BackupServiceRestore, FailureWhileStagingLeavesTheLiveDataUntouched)
{
    struct Case {
        const char* what;
        FileOpKind kind;
        const char* pathPart;
    };
    // Each case makes the first operation of its kind on a matching path fail. All five points lie
    // before the first rename, so the live entries still have their names and only staged copies
    // have to be cleared.
    const Case cases[] = {
        {"database copy", FileOpKind::Copy, "app.db.restoring"},
        {"a photo", FileOpKind::Copy, "photos.restoring/2026"},
        {"the logo", FileOpKind::Copy, "branding.restoring"},
        {"staging folder", FileOpKind::MakePath, "branding.restoring"},
        {"old journal", FileOpKind::Remove, "app.db-wal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreFixture f;
        f.files->failAt(c.kind, 1, QString::fromLatin1(c.pathPart));
        // A failure in staging comes through as the file store's own exception. Once the swap has
        // begun, FailedSwapIsRolledBack expects a BackupException instead.
        EXPECT_THROW(f.restore(), store::FileSystemException);
        // Shows that the planned failure was met and that the exception did not come from
        // somewhere else.
        EXPECT_EQ(f.files->failures(), 1);
        EXPECT_EQ(f.files->indexOf("rename "), -1);
        // Byte for byte as before; no pending note, no work names left.
        EXPECT_EQ(test::snapshotTree(f.dir.path()), f.liveBefore);
    }
}

TEST(BackupServiceRestore, FailedSwapIsRolledBack)
{
    struct Case {
        const char* what;
        FileOpKind kind;
        QString pathPart;
    };
    // A rename is matched as "from -> to", so the trailing arrow pins the source name: "photos ->
    // " hits the step that moves the live photos aside, but not "photos.restoring -> ". The note
    // is written after the photos are in, and its failure still has to undo the swap.
    const Case cases[] = {
        {"restored database into place", FileOpKind::Rename, "app.db.restoring -> "},
        {"previous photos aside", FileOpKind::Rename, "photos -> "},
        {"restored branding into place", FileOpKind::Rename, "branding.restoring -> "},
        {"pending note", FileOpKind::Write, "restore-pending.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreFixture f;
        f.files->failAt(c.kind, 1, c.pathPart);
        try {
            f.restore();
            ADD_FAILURE() << "restored";
        } catch (const BackupException& e) {
            EXPECT_FALSE(e.rollbackFailed());
            EXPECT_TRUE(e.message().startsWith(
                "Nie udało się podmienić danych programu na dane z kopii zapasowej ("));
            EXPECT_TRUE(e.message().endsWith("Poprzednie dane zostały przywrócone bez zmian."));
        }
        EXPECT_EQ(f.files->failures(), 1);
        EXPECT_EQ(test::snapshotTree(f.dir.path()), f.liveBefore);
    }
}

TEST(BackupServiceRestore, FailedRollbackIsReportedAndRepairedAtTheNextStart)
{
    RestoreFixture f;
    // Photos cannot come in, and the previous photos cannot go back.
    f.files->failAt(FileOpKind::Rename, 1, "photos.restoring -> ");
    f.files->failAt(FileOpKind::Rename, 1, "photos.przed-odtworzeniem -> ");
    try {
        f.restore();
        ADD_FAILURE() << "restored";
    } catch (const BackupException& e) {
        // The message must admit that the undo failed as well, and must not hold the promise "bez
        // zmian" of the rolled-back case, because the photos folder is missing at this point.
        EXPECT_TRUE(e.rollbackFailed());
        EXPECT_TRUE(e.message().contains("również się nie powiodło"));
        EXPECT_FALSE(e.message().contains("bez zmian"));
        EXPECT_FALSE(e.message().contains("nienaruszone"));
    }
    EXPECT_FALSE(QFile::exists(f.live("photos")));
    EXPECT_FALSE(QFile::exists(f.live("restore-pending.txt")));
    // The database was put back, the previous photos wait under their work name.
    EXPECT_EQ(test::readBytes(f.live("app.db")), f.liveBefore.value("app.db"));

    // Built without the fixture's file operations, as a new start would be, so the planned
    // failures do not reach it. It has to give the waiting photos their live name back.
    BackupService(f.dir.dataDir(), f.clock).recoverInterruptedWork();

    BackupService::waitForLeftoverRemoval();
    auto after = test::snapshotTree(f.dir.path());
    // Staged copies are left out, as only the previous data matter here; the restore at the end
    // has to clear them. keys() returns a list of its own, so the map may change inside the loop.
    for (const QString& key : after.keys()) {
        if (key.contains(".restoring")) {
            after.remove(key);
        }
    }
    EXPECT_EQ(after, f.liveBefore);

    // A new attempt goes through and clears every work name.
    BackupService again(f.dir.dataDir(), f.clock);
    EXPECT_EQ(test::await(again.restore(f.backupFolder)).photoFiles, 3);
    BackupService::waitForLeftoverRemoval();
    EXPECT_TRUE(f.workNames().isEmpty());
}

TEST(BackupServiceRestore, InterruptedRestoreIsRepairedBeforeTheNextOne)
{
    for (const QString& name : {QStringLiteral("app.db"), QStringLiteral("photos")}) {
        SCOPED_TRACE(name.toStdString());
        RestoreFixture f;
        // An earlier restore stopped after moving the live entry aside.
        ASSERT_TRUE(QDir().rename(f.live(name), f.live(name + ".przed-odtworzeniem")));

        // There is no journal, only an entry under its work name with the live name free. That has
        // to be enough for the recovery to move it back.
        f.service.recoverInterruptedWork();

        BackupService::waitForLeftoverRemoval();
        EXPECT_EQ(test::snapshotTree(f.dir.path()), f.liveBefore);

        ASSERT_TRUE(QDir().rename(f.live(name), f.live(name + ".przed-odtworzeniem")));
        // Otherwise the search below could find the rename made by the recovery above.
        f.files->clearLog();
        // The same state again, but now the restore has to repair it by itself before its first
        // copy, so that the old data are live again when the swap sets them aside.
        f.restore();
        const qsizetype movedBack = f.files->indexOf(
            "rename " + f.live(name + ".przed-odtworzeniem") + " -> " + f.live(name));
        ASSERT_GE(movedBack, 0);
        EXPECT_LT(movedBack, f.files->indexOf("copy "));
        EXPECT_TRUE(f.workNames().isEmpty());
        EXPECT_EQ(test::readBytes(f.live("app.db")), f.backupTree.value("app.db"));
    }
}

TEST(BackupServiceRestore, PendingNoteIsReadForgivinglyAndTakenOnce)
{
    struct Case {
        const char* what;
        QByteArray content;
        const char* folder;
        const char* details;
    };
    // The folder is read from the second line and the count from the third. A missing folder
    // becomes an empty text and a missing or unreadable count becomes 0, so the one-line note is
    // recorded as "restored||Zdjęć: 0". The "x" shows that the first line need not be a time.
    const Case cases[] = {
        {"complete", "2026-03-14T09:20:30.000Z\n/media/usb/kopia\n12", "/media/usb/kopia",
         "Zdjęć: 12"},
        {"two lines", "2026-03-14T09:20:30.000Z\n/media/usb/kopia", "/media/usb/kopia", "Zdjęć: 0"},
        {"count not a number", "x\n/media/usb/kopia\ndwanaście", "/media/usb/kopia", "Zdjęć: 0"},
        {"one line", "2026-03-14T09:20:30.000Z", "", "Zdjęć: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackupFixture f;
        test::writeBytes(f.live("restore-pending.txt"), c.content);
        test::await(settings::finishPendingRestore(*f.db, f.dir.dataDir(), f.clock, f.files));
        test::await(settings::finishPendingRestore(*f.db, f.dir.dataDir(), f.clock, f.files));
        EXPECT_FALSE(QFile::exists(f.live("restore-pending.txt")));
        EXPECT_EQ(
            test::auditOfFile(f.live("app.db")),
            QStringList{QString("restored|") + c.folder + "|" + QString::fromUtf8(c.details)});
    }
}

TEST(BackupServiceRestore, PendingNoteThatCannotBeRemovedIsNotRecorded)
{
    BackupFixture f;
    test::writeBytes(f.live("restore-pending.txt"), "x\n/kopia\n1");
    f.files->failAt(FileOpKind::Remove, 1, "restore-pending.txt");
    // The entry depends on the note being gone: a note that stayed after it was recorded would be
    // recorded again at the next start. The failed removal does not come out as an exception here.
    test::await(settings::finishPendingRestore(*f.db, f.dir.dataDir(), f.clock, f.files));
    EXPECT_TRUE(f.files->failures() == 1);
    EXPECT_TRUE(QFile::exists(f.live("restore-pending.txt")));
    EXPECT_TRUE(test::auditOfFile(f.live("app.db")).isEmpty());
}

namespace {

enum class RestoreOutcome { allOld, allNew, mixed };

// The live tree as the backup makes it: its database, photos and branding,
// the pending note, and everything else as it was.
QMap<QString, QByteArray> restoredTree(const RestoreFixture& f)
{
    auto isReplaced = [](const QString& key) {
        return key == "app.db" || key == "photos" || key.startsWith("photos/") ||
               key == "branding" || key.startsWith("branding/");
    };
    QMap<QString, QByteArray> tree;
    // The old live tree gives only the entries a restore leaves alone, the backup only the
    // replaced ones. So new.jpg has to be gone, and the backup's marker file must not appear among
    // the live data.
    for (auto it = f.liveBefore.begin(); it != f.liveBefore.end(); ++it) {
        if (!isReplaced(it.key())) {
            tree.insert(it.key(), it.value());
        }
    }
    for (auto it = f.backupTree.begin(); it != f.backupTree.end(); ++it) {
        if (isReplaced(it.key())) {
            tree.insert(it.key(), it.value());
        }
    }
    tree.insert("restore-pending.txt",
                "2026-03-14T09:20:30.000Z\n" + f.backupFolder.toUtf8() + "\n3");
    return tree;
}

// Whole trees are compared, so a single leftover, such as the journal or a staged file, already
// gives mixed.
RestoreOutcome outcomeOf(const RestoreFixture& f)
{
    const auto after = test::snapshotTree(f.dir.path());
    if (after == f.liveBefore) {
        return RestoreOutcome::allOld;
    }
    return after == restoredTree(f) ? RestoreOutcome::allNew : RestoreOutcome::mixed;
}

}  // namespace

TEST(BackupServiceRestore, ProcessEndedAtAnyStepIsAllOldOrAllNewAfterTheNextStart)
{
    int calls = 0;
    QStringList renames;
    {
        // A full run counts the steps. The fixture's restore() waits for the background removal,
        // so the calls made there are counted too. Real sync is off because the restore is
        // repeated for each call.
        RestoreFixture f(false);
        f.restore();
        calls = f.files->calls();
        for (const QString& line : f.files->log()) {
            if (line.startsWith("rename ")) {
                renames << line;
            }
        }
    }
    // The database and both folders, aside and in.
    ASSERT_EQ(renames.size(), 6);

    int endedAtRename = 0;
    QSet<RestoreOutcome> seen;
    test::endProcessAtEveryCall(
        calls, [] { return RestoreFixture(false); }, [](RestoreFixture& f) { f.restore(); },
        [&](RestoreFixture& f, const QString& step) {
            endedAtRename += step.startsWith("rename ") ? 1 : 0;
            // The next start, before its database opens.
            BackupService(f.dir.dataDir(), f.clock).recoverInterruptedWork();
            BackupService::waitForLeftoverRemoval();
            const RestoreOutcome outcome = outcomeOf(f);
            EXPECT_NE(outcome, RestoreOutcome::mixed);
            seen.insert(outcome);
            EXPECT_TRUE(f.workNames().isEmpty());
            EXPECT_FALSE(QFile::exists(f.live("restore-journal.txt")));
            // Once the swap began, the restore is finished and recorded.
            const qsizetype journal = f.files->indexOf("write " + f.live("restore-journal.txt"));
            // The recovery above does not use the fixture's log, so the last entry is the call at
            // which the process ended. With 10 entries, a journal write at index 8 means the
            // process got past it and the data must be new; at index 9 it ended at the write
            // itself, and all old is accepted too.
            if (journal >= 0 && journal < f.files->log().size() - 1) {
                EXPECT_EQ(outcome, RestoreOutcome::allNew);
            }
        });
    // Each of the six renames must have been an end point, and both outcomes must occur. Otherwise
    // runs that missed the swap, or all ended the same way, could pass.
    EXPECT_EQ(endedAtRename, renames.size());
    EXPECT_EQ(seen, QSet<RestoreOutcome>({RestoreOutcome::allOld, RestoreOutcome::allNew}));
}

TEST(BackupServiceRestore, SwapUndoneHalfwayIsUndoneAtTheNextStart)
{
    // The branding cannot come in, so the swap is undone; the process ends
    // while the undo has put only part of the data back.
    const auto plant = [](RestoreFixture& f) {
        f.files->failAt(FileOpKind::Rename, 1, "branding.restoring -> ");
    };
    qsizetype undoOfPhotos = -1;
    {
        // A first run finds the place: the undo gives the restored photos their staging name
        // again. Both fixtures are built and set to fail alike, so the position also holds for the
        // second run.
        RestoreFixture probe;
        plant(probe);
        EXPECT_THROW(probe.restore(), BackupException);
        undoOfPhotos = probe.files->indexOf("rename " + probe.live("photos") + " -> " +
                                            probe.live("photos.restoring"));
    }
    ASSERT_GE(undoOfPhotos, 0);
    RestoreFixture f;
    plant(f);
    // Log positions start at 0 and calls at 1, so position 20 is call 21.
    f.files->endProcessAt(int(undoOfPhotos) + 1, true);
    EXPECT_ANY_THROW(f.restore());
    ASSERT_TRUE(f.files->processEnded());
    // A journal alone does not decide for the new data. A swap that was cut short is finished at
    // the next start, but here the undo had begun and has to be completed instead.
    ASSERT_TRUE(QFile::exists(f.live("restore-journal.txt")));

    BackupService(f.dir.dataDir(), f.clock).recoverInterruptedWork();

    BackupService::waitForLeftoverRemoval();
    EXPECT_EQ(test::snapshotTree(f.dir.path()), f.liveBefore);
}

TEST(BackupServiceRestore, CheckReadsTheCopyThatBecomesLiveAndWritesNothingInTheBackup)
{
    RestoreFixture f;
    // The backup's database file holds a foreign trigger, and a log beside it
    // drops that trigger again: read through the log, the file looks clean.
    QTemporaryDir work;
    const QString hidden = work.filePath("hidden.db");
    ASSERT_TRUE(QFile::copy(f.backupFolder + "/app.db", hidden));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(hidden.toUtf8().constData(), &db), SQLITE_OK);
    // The truncating checkpoint writes the trigger into the main file and empties the log. With
    // automatic checkpoints off, the later DROP stays in the log alone, so the file and the log
    // disagree.
    ASSERT_EQ(
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; CREATE TRIGGER trg_hidden AFTER INSERT ON "
                     "clients BEGIN DELETE FROM vehicles; END; PRAGMA wal_checkpoint(TRUNCATE);"
                     "PRAGMA wal_autocheckpoint = 0;",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    QFile::remove(f.backupFolder + "/app.db");
    ASSERT_TRUE(QFile::copy(hidden, f.backupFolder + "/app.db"));
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER trg_hidden", nullptr, nullptr, nullptr), SQLITE_OK);
    // Copied while the connection is still open, because closing the last one would merge the log
    // into the database and delete it.
    ASSERT_TRUE(QFile::copy(hidden + "-wal", f.backupFolder + "/app.db-wal"));
    sqlite3_close(db);
    {
        // Tried in a separate folder, because opening the database can change its files, and the
        // backup has to stay as it was built.
        QTemporaryDir reader;
        QFile::copy(f.backupFolder + "/app.db", reader.filePath("app.db"));
        QFile::copy(f.backupFolder + "/app.db-wal", reader.filePath("app.db-wal"));
        ASSERT_FALSE(
            test::schemaOfFile(reader.filePath("app.db")).join("\n").contains("trg_hidden"));
    }
    const auto backupBefore = test::snapshotTree(f.backupFolder);

    const QString foreign = QStringLiteral(
        "Plik bazy w kopii zapasowej zawiera nieznane wyzwalacze lub widoki i nie może zostać "
        "odtworzony.");
    try {
        f.checkSource();
        ADD_FAILURE() << "accepted";
    } catch (const BackupException& e) {
        EXPECT_EQ(e.message(), foreign);
    }
    try {
        f.restore();
        ADD_FAILURE() << "restored";
    } catch (const BackupException& e) {
        EXPECT_EQ(e.message(), foreign);
    }
    // Opening the database inside the backup folder could merge the log or leave new files beside
    // it, and this comparison would show that.
    EXPECT_EQ(test::snapshotTree(f.backupFolder), backupBefore);
    EXPECT_EQ(test::snapshotTree(f.dir.path()), f.liveBefore);
}

TEST(BackupServiceRestore, RefusedSourcesChangeNothing)
{
    struct Case {
        const char* what;
        QString (*folder)(RestoreFixture& f);
        const char* messageStart;
    };
    const Case cases[] = {
        {"inside the live photos",
         [](RestoreFixture& f) {
             // The database and the marker are both present, so the place alone is the reason for
             // the refusal. The snapshot is taken again because this case itself adds files to the
             // live data.
             const QString inside = f.live("photos/kopia");
             QDir().mkpath(inside);
             QFile::copy(f.backupFolder + "/app.db", inside + "/app.db");
             QFile::copy(f.backupFolder + "/welmora-backup.txt", inside + "/welmora-backup.txt");
             f.liveBefore = test::snapshotTree(f.dir.path());
             return inside;
         },
         "Nie można odtworzyć danych z katalogu danych programu ani z jego podkatalogu."},
        {"a line break in the path",
         [](RestoreFixture& f) {
             // The pending note is read line by line. With this path its second line would end at
             // "kopia", and "druga" would stand where the count belongs.
             const QString odd = f.target("kopia\ndruga");
             QDir().rename(f.backupFolder, odd);
             return odd;
         },
         "Ścieżka wybranego katalogu zawiera znak nowego wiersza"},
        {"an empty database",
         [](RestoreFixture& f) {
             // SQLite opens a file of zero length as an empty database without an error, so it
             // takes a look at the tables to refuse it.
             test::writeBytes(f.backupFolder + "/app.db", {});
             return f.backupFolder;
         },
         "Plik bazy w kopii zapasowej jest uszkodzony i nie może zostać odtworzony (brak tabel "
         "programu)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreFixture f;
        const QString folder = c.folder(f);
        for (const bool checkOnly : {true, false}) {
            try {
                if (checkOnly) {
                    f.service.checkRestoreSource(folder);
                } else {
                    test::await(f.service.restore(folder));
                }
                ADD_FAILURE() << "accepted";
            } catch (const BackupException& e) {
                EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.messageStart)))
                    << e.message().toStdString();
            }
            EXPECT_EQ(test::snapshotTree(f.dir.path()), f.liveBefore);
        }
    }
}

TEST(BackupServiceRestore, LinkedFoldersOfTheBackupAreNotFollowed)
{
    RestoreFixture f;
    // "photos" in the backup is a link to files elsewhere.
    QTemporaryDir elsewhere;
    test::writeBytes(elsewhere.filePath("2026/obce/x.jpg"), "not from the backup");
    ASSERT_TRUE(QDir(f.backupFolder + "/photos").removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), f.backupFolder + "/photos"));

    // The link is treated like a missing photos folder: nothing is counted and the live photos
    // stay.
    EXPECT_EQ(f.restore().photoFiles, 0);
    const auto after = test::snapshotTree(f.dir.path());
    EXPECT_EQ(f.subtree(after, "photos"), f.subtree(f.liveBefore, "photos"));
    EXPECT_FALSE(QFileInfo(f.live("photos")).isSymLink());
}

TEST(BackupServiceRestore, LeftoversOfAnInterruptedRestoreGoAtTheNextStart)
{
    RestoreFixture f;
    // The live entries exist beside these, so the ".przed-odtworzeniem" folder is only something
    // to delete. In InterruptedRestoreIsRepairedBeforeTheNextOne the live name was free, and the
    // same suffix marked data to move back.
    const QStringList leftovers{
        "app.db.restoring", "app.db.restoring-wal", "photos.restoring/2026/p1/a.jpg",
        "branding.przed-odtworzeniem/logo.png", "restore-pending.txt.zapis"};
    for (const QString& name : leftovers) {
        test::writeBytes(f.live(name), "left over");
    }
    BackupService(f.dir.dataDir(), f.clock).recoverInterruptedWork();
    BackupService::waitForLeftoverRemoval();
    EXPECT_EQ(test::snapshotTree(f.dir.path()), f.liveBefore);
}

TEST(BackupServiceRestore, ReplacedDataGoesAfterTheAnswerAndWhatAQuitLeavesGoesAtTheNextStart)
{
    RestoreFixture f;
    const QString previous = f.live("photos.przed-odtworzeniem");
    // The removal of the replaced photos waits at its first file.
    f.files->pauseAt(FileOpKind::Remove, previous + "/");

    // Called on the service directly, because the fixture's restore() waits for the removal and
    // would hang on the pause.
    const settings::RestoreResult result = test::await(f.service.restore(f.backupFolder));

    // The restore has answered, done, while the removal has not begun.
    EXPECT_EQ(result.photoFiles, 3);
    const QMap<QString, QByteArray> restored = restoredTree(f);
    auto after = test::snapshotTree(f.dir.path());
    EXPECT_EQ(f.subtree(after, "photos"), f.subtree(restored, "photos"));
    EXPECT_EQ(after.value("restore-pending.txt"), restored.value("restore-pending.txt"));
    EXPECT_FALSE(QFile::exists(f.live("restore-journal.txt")));
    ASSERT_TRUE(test::waitUntil([&] { return f.files->paused(); }));
    EXPECT_EQ(f.subtree(after, "photos.przed-odtworzeniem"), f.subtree(f.liveBefore, "photos"));

    // The application quits: the removal stops after the file it is at.
    std::thread quitting([] { settings::LeftoverRemoval::instance().stop(); });
    // stop() waits for the removal, hence the thread of its own. The removal may go on only once
    // the stop request can be seen; resumed sooner, it could delete more than the one file counted
    // below.
    ASSERT_TRUE(test::waitUntil([] { return settings::LeftoverRemoval::instance().stopping(); }));
    f.files->resume();
    quitting.join();
    after = test::snapshotTree(f.dir.path());
    const qsizetype left = f.subtree(after, "photos.przed-odtworzeniem").size();
    EXPECT_EQ(left, f.subtree(f.liveBefore, "photos").size() - 1);

    // The next start: the rest goes while the program runs.
    BackupService(f.dir.dataDir(), f.clock).recoverInterruptedWork();
    BackupService::waitForLeftoverRemoval();
    // The pending note is still part of the expected tree: the recovery leaves it for
    // finishPendingRestore().
    EXPECT_EQ(test::snapshotTree(f.dir.path()), restored);
}

TEST(BackupServiceRestore, InPlaceTheSyncIsToldToStopBeforeTheDatabaseClosesWhateverTheOutcome)
{
    struct Case {
        const char* what;
        bool copyFails;
    };
    for (const Case c : {Case{"restored", false}, Case{"the database copy fails", true}}) {
        SCOPED_TRACE(c.what);
        BackupFixture f;
        f.putLiveFiles();
        const QString folder = f.target();
        f.backup(folder);
        store::Notifier<int> restoresBegun;
        // Stays empty until the signal comes, which tells three cases apart: not told at all, told
        // while the database was open, and told only after it was closed.
        std::optional<bool> closedWhenTold;
        QObject::connect(&restoresBegun, &store::NotifierBase::changed,
                         [&] { closedWhenTold = f.db->isClosed(); });
        if (c.copyFails) {
            f.files->failAt(FileOpKind::Copy, 1, QStringLiteral("app.db.restoring"));
            EXPECT_THROW(test::await(f.service.restoreInPlace(folder, *f.db, restoresBegun)),
                         store::FileSystemException);
        } else {
            const settings::RestoreResult result =
                test::await(f.service.restoreInPlace(folder, *f.db, restoresBegun));
            EXPECT_EQ(result.photoFiles, 3);
        }
        EXPECT_EQ(restoresBegun.value(), 1);
        EXPECT_EQ(closedWhenTold, std::optional(false));
        // Holds for the failed copy too: the caller gets a closed database back whatever the
        // outcome, while the note below exists only after a restore that went through.
        EXPECT_TRUE(f.db->isClosed());
        EXPECT_EQ(QFileInfo::exists(f.live("restore-pending.txt")), !c.copyFails);
    }
}
