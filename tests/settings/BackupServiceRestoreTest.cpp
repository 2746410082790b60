#include "support/BackupFixture.h"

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

    RestoreFixture()
    {
        putLiveFiles();
        record(QStringLiteral("in-backup"));
        backup(backupFolder);
        backupTree = test::snapshotTree(backupFolder);

        record(QStringLiteral("after-backup"));
        test::writeBytes(live("photos/2026/p2/new.jpg"), "taken after the backup");
        test::writeBytes(live("branding/logo.png"), "new logo");
        closeDatabase();
        liveBefore = test::snapshotTree(dir.path());
        files->clearLog();
    }

    settings::RestoreResult restore() { return test::await(service.restore(backupFolder)); }

    // The live entries below `folder` ("photos") as a tree of their own.
    QMap<QString, QByteArray> subtree(const QMap<QString, QByteArray>& tree, const QString& folder)
    {
        QMap<QString, QByteArray> part;
        for (auto it = tree.begin(); it != tree.end(); ++it) {
            if (it.key().startsWith(folder + "/")) {
                part.insert(it.key().mid(folder.size() + 1), it.value());
            }
        }
        return part;
    }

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

    const qsizetype walRemoved = f.files->indexOf("remove " + f.live("app.db-wal"));
    const qsizetype databaseIn =
        f.files->indexOf("rename " + f.live("app.db.restoring") + " -> " + f.live("app.db"));
    ASSERT_GE(walRemoved, 0);
    ASSERT_GE(databaseIn, 0);
    EXPECT_LT(walRemoved, databaseIn);
    EXPECT_LT(f.files->indexOf("rename " + f.live("photos.restoring")),
              f.files->indexOf("write " + f.live("restore-pending.txt")));
    EXPECT_LT(f.files->indexOf("write " + f.live("restore-pending.txt")),
              f.files->lastIndexOf("remove " + f.live("photos.przed-odtworzeniem")));

    // The next start opens the restored data and records the restore once.
    store::AppDatabase reopened(f.dir.dataDir());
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
    test::execFile(f.backupFolder + "/app.db", "PRAGMA user_version = 5");
    f.restore();
    store::AppDatabase reopened(f.dir.dataDir());
    EXPECT_FALSE(test::await(store::probeDatabase(reopened)));
    test::await(reopened.close());
    EXPECT_EQ(test::joinRows(test::queryFile(f.live("app.db"), "PRAGMA user_version")),
              QStringList{"7"});
}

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
        EXPECT_THROW(f.restore(), store::FileSystemException);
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
        EXPECT_TRUE(e.rollbackFailed());
        EXPECT_TRUE(e.message().contains("również się nie powiodło"));
        EXPECT_FALSE(e.message().contains("bez zmian"));
        EXPECT_FALSE(e.message().contains("nienaruszone"));
    }
    EXPECT_FALSE(QFile::exists(f.live("photos")));
    EXPECT_FALSE(QFile::exists(f.live("restore-pending.txt")));
    // The database was put back, the previous photos wait under their work name.
    EXPECT_EQ(test::readBytes(f.live("app.db")), f.liveBefore.value("app.db"));

    BackupService(f.dir.dataDir(), f.clock).repairInterruptedRestore();
    auto after = test::snapshotTree(f.dir.path());
    for (const QString& key : after.keys()) {
        if (key.contains(".restoring")) {
            after.remove(key);
        }
    }
    EXPECT_EQ(after, f.liveBefore);

    // A new attempt goes through and clears every work name.
    BackupService again(f.dir.dataDir(), f.clock);
    EXPECT_EQ(test::await(again.restore(f.backupFolder)).photoFiles, 3);
    EXPECT_TRUE(f.workNames().isEmpty());
}

TEST(BackupServiceRestore, InterruptedRestoreIsRepairedBeforeTheNextOne)
{
    for (const QString& name : {QStringLiteral("app.db"), QStringLiteral("photos")}) {
        SCOPED_TRACE(name.toStdString());
        RestoreFixture f;
        // An earlier restore stopped after moving the live entry aside.
        ASSERT_TRUE(QDir().rename(f.live(name), f.live(name + ".przed-odtworzeniem")));

        f.service.repairInterruptedRestore();
        EXPECT_EQ(test::snapshotTree(f.dir.path()), f.liveBefore);

        ASSERT_TRUE(QDir().rename(f.live(name), f.live(name + ".przed-odtworzeniem")));
        f.files->clearLog();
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
    test::await(settings::finishPendingRestore(*f.db, f.dir.dataDir(), f.clock, f.files));
    EXPECT_TRUE(f.files->failures() == 1);
    EXPECT_TRUE(QFile::exists(f.live("restore-pending.txt")));
    EXPECT_TRUE(test::auditOfFile(f.live("app.db")).isEmpty());
}
