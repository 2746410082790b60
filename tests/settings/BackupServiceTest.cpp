/*
 * Runs BackupService against a temporary installation and checks what ends up in the backup
 * folder, in the live database and in the messages for the user. BackupFixture supplies live
 * files, a clock that tests advance by hand, and a log of file operations in which a chosen one
 * can fail or end the process. Tests of repeated backups change the live files after a first
 * backup, run another and compare snapshots of the whole folder: a cut-short backup must leave the
 * earlier one or the new one, not a mixture. Other tests alter a finished app.db and expect
 * verifyBackupDatabase to accept or refuse it without changing the file.
 */
#include "support/BackupFixture.h"

#include "store/records/ErrorText.h"

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

#include <QDateTime>
#include <QRegularExpression>

using namespace welmora;
using settings::BackupException;
using settings::BackupService;
using store::FileOpKind;
using test::BackupFixture;

namespace {

// The time is where the fixture's clock starts, and %1 takes the number of photo files. Tests that
// advance the clock by 60 seconds expect 10:21:30 instead.
const QString kExpectedMarker = QStringLiteral(
    "Kopia zapasowa aplikacji Welmora\n"
    "Utworzona: 2026-03-14T10:20:30.000\n"
    "Plików zdjęć: %1\n"
    "\n"
    "Nie zmieniaj nazw plików w tym katalogu — są potrzebne do\n"
    "odtworzenia danych w aplikacji.\n");

// Gives the message of the BackupException that fn throws. When nothing is thrown it returns a
// text that no expected message equals, so a missing refusal fails the comparison. An exception of
// another type is not caught here and fails the test.
QString messageOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const BackupException& e) {
        return e.message();
    }
    return QStringLiteral("<no BackupException>");
}

}  // namespace

TEST(BackupService, FreshInstallationGivesTheDatabaseAndTheMarkerOnly)
{
    BackupFixture f;
    const QString target = f.target(QStringLiteral("nowy/kopia"));  // parents are made
    const settings::BackupResult result = f.backup(target);

    EXPECT_EQ(result.folder, target);
    EXPECT_EQ(result.photoFiles, 0);
    EXPECT_EQ(result.photoBytes, 0);
    EXPECT_EQ(result.databaseBytes, QFileInfo(target + "/app.db").size());
    // The keys come in sorted order. No photos or branding entry may appear: with nothing to copy,
    // not even an empty folder is made.
    EXPECT_EQ(test::snapshotTree(target).keys(), QStringList({"app.db", "welmora-backup.txt"}));
    EXPECT_EQ(QString::fromUtf8(test::readBytes(target + "/welmora-backup.txt")),
              kExpectedMarker.arg(0));
    EXPECT_TRUE(BackupService::looksLikeBackup(target));

    // A self-contained database file that passes the check of a restore.
    const QString copy = target + "/app.db";
    // In WAL mode a database may need a -wal file beside it, and that mode is stored in the file
    // itself. The copy has to be usable as a single file.
    EXPECT_EQ(test::joinRows(test::queryFile(copy, "PRAGMA journal_mode")), QStringList{"delete"});
    EXPECT_EQ(test::joinRows(test::queryFile(copy, "PRAGMA user_version")), QStringList{"7"});
    EXPECT_NO_THROW(BackupService::verifyBackupDatabase(copy));
}

TEST(BackupService, CopiesTheFilesAndRecordsTheBackupInTheLiveDatabaseOnly)
{
    BackupFixture f;
    f.putLiveFiles();
    // A further entry beside the three real files under photos. If it were followed, the result
    // would be 4 files, with the 7 bytes of a.jpg counted twice.
    ASSERT_TRUE(QFile::link(f.live("photos/2026/p1/a.jpg"), f.live("photos/2026/p1/link.jpg")));
    f.record(QStringLiteral("p1"));
    const QString target = f.target();

    const settings::BackupResult result = f.backup(target);

    EXPECT_EQ(result.photoFiles, 3);  // the link is not copied
    // 7 + 9 + 8 = 24 bytes. The signature counts because it lies under photos; the 4 bytes of
    // branding/logo.png are copied but not counted.
    EXPECT_EQ(result.photoBytes,
              qint64(QByteArray("photo a").size() + QByteArray("signature").size() +
                     QByteArray("photo bb").size()));
    const auto tree = test::snapshotTree(target);
    EXPECT_EQ(tree.value("photos/2026/p1/a.jpg"), "photo a");
    EXPECT_EQ(tree.value("photos/2026/p1/podpis.png"), "signature");
    EXPECT_EQ(tree.value("photos/2025/p0/b.jpg"), "photo bb");
    EXPECT_EQ(tree.value("branding/logo.png"), "logo");
    EXPECT_FALSE(tree.contains("photos/2026/p1/link.jpg"));
    EXPECT_EQ(QString::fromUtf8(tree.value("welmora-backup.txt")), kExpectedMarker.arg(3));

    // The database is copied before the backup is entered in the audit log, so the copy ends with
    // the entry made by record, and the live database has one more with the target and the photo
    // count.
    EXPECT_EQ(test::auditOfFile(target + "/app.db"), QStringList{"created|p1|"});
    EXPECT_EQ(test::auditOfFile(f.live("app.db")),
              QStringList({"created|p1|", "backedUp|" + target + "|Zdjęć: 3"}));

    // Every copy is made durable by one sync before anything takes its final
    // name, and the marker is written after the last rename.
    const qsizetype synced = f.files->indexOf("sync " + target);
    const qsizetype marker = f.files->indexOf("write " + target + "/welmora-backup.txt");
    // indexOf gives -1 for an entry that is not in the log, and -1 would pass the check against
    // the first rename below.
    ASSERT_GE(synced, 0);
    EXPECT_GT(synced, f.files->lastIndexOf("copy "));
    EXPECT_LT(synced, f.files->indexOf("rename "));
    EXPECT_GT(marker, f.files->lastIndexOf("rename "));
    EXPECT_EQ(f.files->log().filter("sync ").size(), 1);
    // A first backup has nothing to move aside. Apart from the copies, only the renames of app.db,
    // photos and branding into place have a destination inside the target.
    EXPECT_EQ(f.files->log().filter(" -> " + target + "/").size(),
              f.files->log().filter("copy ").size() + 3);  // and the three entries renamed in
}

TEST(BackupService, SecondBackupIntoTheSameFolderReplacesFilesAndKeepsRemovedOnes)
{
    BackupFixture f;
    f.putLiveFiles();
    const QString target = f.target();
    f.backup(target);

    test::writeBytes(f.live("photos/2026/p1/a.jpg"), "photo a, retaken");
    ASSERT_TRUE(QFile::remove(f.live("photos/2025/p0/b.jpg")));
    // Gives the second marker a time of its own, 10:21:30, so that a marker left over from the
    // first backup would be noticed.
    f.clock.advanceSecs(60);
    const settings::BackupResult second = f.backup(target);

    // Counts what this backup copied, a.jpg and podpis.png. The folder holds three photo files,
    // because b.jpg stays from the first backup although it is gone from the live data.
    EXPECT_EQ(second.photoFiles, 2);
    const auto tree = test::snapshotTree(target);
    EXPECT_EQ(tree.value("photos/2026/p1/a.jpg"), "photo a, retaken");
    EXPECT_EQ(tree.value("photos/2025/p0/b.jpg"), "photo bb");
    EXPECT_TRUE(QString::fromUtf8(tree.value("welmora-backup.txt"))
                    .contains("Utworzona: 2026-03-14T10:21:30.000\nPlików zdjęć: 2\n"));
    // The database copy is written under this name and then renamed to app.db, so a finished
    // backup must not contain it.
    EXPECT_FALSE(tree.contains("app.db.zapisywanie"));
    // The new copy holds the first backup's entry, not its own.
    const QStringList copied = test::auditOfFile(target + "/app.db");
    ASSERT_EQ(copied.size(), 1);
    EXPECT_TRUE(copied[0].startsWith("backedUp|"));
}

TEST(BackupService, FailedBackupIntoAnEarlierOneLeavesTheEarlierOneWhole)
{
    // One operation to fail: the first of this kind whose log text contains pathPart. The part can
    // span the arrow of a rename, which tells moving a folder aside from moving a new one in.
    struct Case {
        const char* what;
        FileOpKind kind;
        const char* pathPart;
    };
    const Case cases[] = {
        {"database copy put in place", FileOpKind::Rename, "app.db.zapisywanie"},
        {"a photo", FileOpKind::Copy, "/photos/"},
        {"the logo", FileOpKind::Copy, "/branding/"},
        {"the sync", FileOpKind::Sync, ""},
        {"earlier photos aside", FileOpKind::Rename, "/photos -> "},
        {"new branding in", FileOpKind::Rename, "branding.zapisywanie -> "},
        {"the marker", FileOpKind::Write, "welmora-backup.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new installation, so neither the failure set up nor the files
        // left by one case can affect the next.
        BackupFixture f;
        f.putLiveFiles();
        const QString target = f.target();
        f.backup(target);
        const auto earlier = test::snapshotTree(target);
        // The live files must differ from the first backup. With equal bytes a half-replaced
        // folder would look the same as the earlier one, and the snapshot comparison would prove
        // nothing.
        test::writeBytes(f.live("photos/2026/p1/a.jpg"), "photo a, retaken");
        test::writeBytes(f.live("branding/logo.png"), "new logo");

        f.files->failAt(c.kind, 1, QString::fromLatin1(c.pathPart));
        EXPECT_THROW(f.backup(target), store::FileSystemException);
        // Confirms that the failure set up above was really reached. A misspelt path part would
        // otherwise go unnoticed if the backup threw for some other reason.
        EXPECT_EQ(f.files->failures(), 1);
        EXPECT_EQ(test::snapshotTree(target), earlier);
        // The note of a running backup has to go on failure too, since the next start would
        // otherwise treat this folder as interrupted work.
        EXPECT_FALSE(QFile::exists(f.live("backup-in-progress.txt")));
        // No entry for a backup that failed.
        EXPECT_EQ(test::auditOfFile(f.live("app.db")).size(), 1);
    }
}

namespace {

// A backup folder after a backup over an earlier one was cut short: the
// earlier backup as it was, or the new one whole.
enum class BackupOutcome { earlier, replaced, mixed };

// The state just before a second backup: a complete earlier one in folder, and live data in which
// one photo is changed, one removed, one added and the logo replaced. Each of these changes makes
// old and new content distinguishable in outcome().
struct BackupOverAnEarlierOne : BackupFixture {
    // The base class is constructed before the members, so target() can already be used here.
    QString folder = target();
    QMap<QString, QByteArray> earlier;

    BackupOverAnEarlierOne()
    {
        // Hundreds of backups: without the real sync (see FaultyFileOps).
        files->setRealSync(false);
        putLiveFiles();
        backup(folder);
        earlier = test::snapshotTree(folder);
        test::writeBytes(live("photos/2026/p1/a.jpg"), "photo a, retaken");
        QFile::remove(live("photos/2025/p0/b.jpg"));
        test::writeBytes(live("photos/2027/p3/c.jpg"), "photo c");
        test::writeBytes(live("branding/logo.png"), "new logo");
        clock.advanceSecs(60);
        // Lets the log begin with the second backup, so that positions in it can be turned into
        // call numbers for endProcessAt.
        files->clearLog();
    }

    // Compares the folder with the two permitted results. Whatever matches neither exactly,
    // including a folder with a leftover temporary entry, is mixed.
    BackupOutcome outcome() const
    {
        const auto tree = test::snapshotTree(folder);
        if (tree == earlier) {
            return BackupOutcome::earlier;
        }
        // The full new backup, with folders listed as "<dir>". The marker says 3 although four
        // photo files are present: a.jpg, podpis.png and c.jpg were copied now, and b.jpg was only
        // kept.
        QMap<QString, QByteArray> expected{
            {"photos", "<dir>"},
            {"photos/2025", "<dir>"},
            {"photos/2025/p0", "<dir>"},
            {"photos/2025/p0/b.jpg", "photo bb"},  // kept from the earlier backup
            {"photos/2026", "<dir>"},
            {"photos/2026/p1", "<dir>"},
            {"photos/2026/p1/a.jpg", "photo a, retaken"},
            {"photos/2026/p1/podpis.png", "signature"},
            {"photos/2027", "<dir>"},
            {"photos/2027/p3", "<dir>"},
            {"photos/2027/p3/c.jpg", "photo c"},
            {"branding", "<dir>"},
            {"branding/logo.png", "new logo"},
            {"welmora-backup.txt", kExpectedMarker.arg(3).replace("10:20:30", "10:21:30").toUtf8()},
        };
        QMap<QString, QByteArray> files = tree;
        // The bytes of the database cannot be written down in advance, so it is taken out of the
        // comparison and judged by its audit log. take() gives an empty array for a missing key,
        // which the last line turns into mixed.
        const QByteArray database = files.take("app.db");
        // The new copy holds the earlier backup's entry, which the earlier copy does not.
        if (files != expected || test::auditOfFile(folder + "/app.db").size() != 1) {
            return BackupOutcome::mixed;
        }
        return database.isEmpty() ? BackupOutcome::mixed : BackupOutcome::replaced;
    }
};

}  // namespace

TEST(BackupService, ProcessEndedAtAnyStepLeavesTheEarlierBackupOrTheNewOne)
{
    int calls = 0;
    {
        // An undisturbed run first: it shows that a complete backup counts as replaced and tells
        // how many calls there are to end the process at.
        BackupOverAnEarlierOne f;
        f.backup(f.folder);
        ASSERT_EQ(f.outcome(), BackupOutcome::replaced);
        calls = f.files->calls();
    }
    QSet<BackupOutcome> seen;
    int renames = 0;
    test::endProcessAtEveryCall(
        calls, [] { return BackupOverAnEarlierOne(); },
        // Returns when only the clean-up after the marker was cut.
        [](BackupOverAnEarlierOne& f) { f.backup(f.folder); },
        [&](BackupOverAnEarlierOne& f, const QString& step) {
            // Each run ends at one call, so the sum over all runs is the number of renames in a
            // single backup. A changed total means that the swap has gained or lost a step.
            renames += step.startsWith("rename ") ? 1 : 0;
            // The next start clears up the folder its note names.
            BackupService(f.dir.dataDir(), f.clock).recoverInterruptedWork();
            // Leftovers may still be being removed when the recovery returns. A snapshot taken too
            // early would contain them and be counted as mixed.
            BackupService::waitForLeftoverRemoval();
            const BackupOutcome outcome = f.outcome();
            EXPECT_NE(outcome, BackupOutcome::mixed);
            seen.insert(outcome);
            EXPECT_TRUE(BackupService::looksLikeBackup(f.folder));
            EXPECT_FALSE(QFile::exists(f.live("backup-in-progress.txt")));
        });
    EXPECT_EQ(renames, 7);  // the marker and three entries aside, three entries in
    // Both results must occur. If only one were seen, the runs would not have reached both sides
    // of the point where the new backup takes over.
    EXPECT_EQ(seen, QSet<BackupOutcome>({BackupOutcome::earlier, BackupOutcome::replaced}));
}

TEST(BackupService, NextBackupIntoAFolderLeftHalfSwappedStartsFromTheEarlierBackup)
{
    BackupOverAnEarlierOne f;
    // Ended after the earlier photos went aside; the note is lost with the support directory.
    const qsizetype aside = [&] {
        // A second, identical installation runs the whole backup to find where in the log the
        // earlier photos are moved aside. The same position then holds for f, because both perform
        // the same steps.
        BackupOverAnEarlierOne probe;
        probe.backup(probe.folder);
        return probe.files->indexOf("rename " + probe.folder + "/photos -> ");
    }();
    // Without this check a missing rename, -1, would become call 0 below.
    ASSERT_GE(aside, 0);
    f.files->endProcessAt(int(aside) + 1, true);
    EXPECT_ANY_THROW(f.backup(f.folder));
    // With the note gone, no start of the program can learn which folder was interrupted. The next
    // backup has to recognise the state from the folder alone.
    QFile::remove(f.live("backup-in-progress.txt"));

    // A service built without the fixture's file operations, so the ended process has no effect on
    // it. It shares the clock, which is why the marker time in outcome() still fits.
    BackupService again(f.dir.dataDir(), f.clock);
    test::await(again.createBackup(f.folder, *f.db));
    // The photo b.jpg exists neither in the live data nor among the new copies, so this result is
    // possible only if the photos moved aside were found and used.
    EXPECT_EQ(f.outcome(), BackupOutcome::replaced);
    EXPECT_EQ(
        test::snapshotTree(f.folder).keys().filter(QRegularExpression("zapisywanie|poprzednia")),
        QStringList());
}

TEST(BackupService, TargetInTheSupportDirectoryIsRefused)
{
    BackupFixture f;
    f.putLiveFiles();
    // The link's own path does not begin with that of the support directory, so comparing path
    // texts would let it through.
    const QString link = f.target(QStringLiteral("link-to-data"));
    ASSERT_TRUE(QFile::link(f.dir.path(), link));
    // Two of these need more than QFileInfo::canonicalFilePath, which is empty for a path that
    // does not exist: kopie/nowa, and kopie below the link. There the existing part has to be
    // resolved and the rest judged with it.
    const QString targets[] = {
        f.dir.path(),
        f.live("photos"),
        f.live("kopie/nowa"),  // does not exist yet
        f.live("photos/../kopie"),
        link,
        link + "/kopie",
    };
    const QString expected = QStringLiteral(
        "Nie można zapisać kopii zapasowej w katalogu danych programu ani w jego podkatalogu. "
        "Wybierz inny katalog.");
    const auto before = test::snapshotTree(f.dir.path());
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(messageOf([&] { f.backup(target); }), expected);
    }
    // The refusal comes before the first file operation, so no folder, note or copy needs to be
    // cleaned up.
    EXPECT_TRUE(f.files->log().isEmpty());
    f.closeDatabase();
    EXPECT_EQ(test::snapshotTree(f.dir.path()), before);
}

TEST(BackupService, ADamagedBackupIsRefusedInPolishWithTheEnginesWordsOnlyInTheDetails)
{
    BackupFixture f;
    const QString good = f.target(QStringLiteral("dobra"));
    f.backup(good);
    QByteArray torn = test::readBytes(good + "/app.db");
    // The pages of the tables overwritten, the header kept: the file opens.
    for (qsizetype i = 4096; i < torn.size(); i += 97) {
        // Hits offsets 4096, 4193, 4290 and so on, 42 or 43 bytes in every 4096, so no page after
        // the first stays intact.
        torn[i] = char(0x5a);
    }
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;   // in the message
        const char* details;  // what the engine said, in the details only
    };
    const Case cases[] = {
        {"not a database", QByteArray(4096, 'x'), "(plik nie jest bazą danych programu)",
         "file is not a database"},
        {"pages overwritten", torn, "(plik bazy danych jest uszkodzony)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString copy = folder.filePath("app.db");
        test::writeBytes(copy, c.bytes);
        try {
            BackupService::verifyBackupDatabase(copy);
            ADD_FAILURE() << "accepted";
        } catch (const BackupException& e) {
            EXPECT_TRUE(e.message().startsWith(
                "Plik bazy w kopii zapasowej jest uszkodzony i nie może zostać odtworzony "))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason)))
                << e.message().toStdString();
            EXPECT_FALSE(e.details().isEmpty());
            EXPECT_TRUE(e.details().contains(QString::fromUtf8(c.details)))
                << e.details().toStdString();
            EXPECT_FALSE(e.message().contains(e.details())) << e.message().toStdString();
        }
    }
}

TEST(BackupService, CheckOfABackupDatabaseRefusesWhatCannotBeRestoredSafely)
{
    const QString damaged =
        QStringLiteral("Plik bazy w kopii zapasowej jest uszkodzony i nie może zostać odtworzony ");
    const QString foreign = QStringLiteral(
        "Plik bazy w kopii zapasowej zawiera nieznane wyzwalacze lub widoki i nie może zostać "
        "odtworzony.");
    const QString guard = QStringLiteral("trg_audit_events_no_delete");
    // The text of one of the program's own triggers. The cases below put it back under the same
    // name with small changes, which a check by name alone would miss.
    QString guardSql;
    for (const store::GuardTrigger& t : store::AppDatabase::triggerStatements()) {
        if (t.name == guard) {
            guardSql = t.storedSql();
        }
    }
    // If the trigger were not found, the altered-guard cases would merely drop it, and a copy with
    // a guard missing is accepted.
    ASSERT_FALSE(guardSql.isEmpty());

    struct Case {
        const char* what;
        QString script;    // run on a good copy; empty: none
        QByteArray bytes;  // replaces the copy when not empty
        QString expected;  // empty: accepted
    };
    // Schema versions 1 to 7 are accepted, while 0, -1 and 8 are refused, each with its own
    // message. A program trigger may be missing but not altered, not even by one extra space
    // before BEGIN. Which tables and columns are required depends on the version: reservations is
    // demanded at version 6 but not at version 1.
    const Case cases[] = {
        {"our own copy", {}, {}, {}},
        {"version 5", "PRAGMA user_version = 5", {}, {}},
        {"a guard missing", "DROP TRIGGER " + guard, {}, {}},
        {"version 8",
         "PRAGMA user_version = 8",
         {},
         "Ta kopia zapasowa pochodzi z nowszej wersji Welmora (schemat 8), a ta instalacja "
         "obsługuje schemat do 7. Zaktualizuj program przed odtworzeniem tej kopii."},
        {"negative version",
         "PRAGMA user_version = -1",
         {},
         "Plik bazy w kopii zapasowej ma nieznaną wersję schematu (-1) i nie może zostać "
         "odtworzony. Spróbuj wskazać wcześniejszą kopię."},
        {"a guard that lets deletions through",
         "DROP TRIGGER " + guard + "; " + QString(guardSql).replace("RAISE(ABORT, ", "("),
         {},
         foreign},
        {"a guard with its text changed",
         "DROP TRIGGER " + guard + "; " + QString(guardSql).replace(" BEGIN", "  BEGIN"),
         {},
         foreign},
        {"an extra view", "CREATE VIEW v_clients AS SELECT * FROM clients", {}, foreign},
        {"an extra trigger",
         "CREATE TRIGGER trg_extra AFTER INSERT ON clients BEGIN DELETE FROM vehicles; END",
         {},
         foreign},
        {"not a database",
         {},
         QByteArray(4096, 'x'),
         damaged + "(plik nie jest bazą danych programu). Spróbuj wskazać wcześniejszą kopię."},
        // SQLite builds a trigger from the statement text, whatever the row's type says.
        {"a trigger whose type is written in capitals",
         "CREATE TRIGGER trg_extra AFTER INSERT ON clients BEGIN DELETE FROM vehicles; END; "
         "PRAGMA writable_schema = ON; "
         "UPDATE sqlite_master SET type = 'TRIGGER' WHERE name = 'trg_extra';",
         {},
         foreign},
        {"a trigger in a row of type table",
         "CREATE TRIGGER trg_extra AFTER INSERT ON clients BEGIN DELETE FROM vehicles; END; "
         "PRAGMA writable_schema = ON; "
         "UPDATE sqlite_master SET type = 'table' WHERE name = 'trg_extra';",
         {},
         damaged + "(plik bazy danych jest uszkodzony). Spróbuj wskazać wcześniejszą kopię."},
        {"a table missing",
         "DROP TABLE damage_markers",
         {},
         damaged + "(brak tabeli damage_markers). Spróbuj wskazać wcześniejszą kopię."},
        {"a column missing",
         "ALTER TABLE company_profiles DROP COLUMN website_url",
         {},
         damaged + "(brak kolumny company_profiles.website_url). Spróbuj wskazać wcześniejszą "
                   "kopię."},
        {"a table that version 6 does not have yet",
         "PRAGMA user_version = 6; DROP TABLE reservations",
         {},
         damaged + "(brak tabeli reservations). Spróbuj wskazać wcześniejszą kopię."},
        {"version 1 with what it had",
         "PRAGMA user_version = 1; DROP TABLE damage_markers; DROP TABLE protocol_seals; "
         "DROP TABLE reservations; ALTER TABLE protocols DROP COLUMN expected_return_at; "
         "ALTER TABLE photos DROP COLUMN source; ALTER TABLE vehicles DROP COLUMN photo_path; "
         "ALTER TABLE vehicles DROP COLUMN oc_expires_at; "
         "ALTER TABLE vehicles DROP COLUMN ac_expires_at; "
         "ALTER TABLE vehicles DROP COLUMN inspection_expires_at; "
         "ALTER TABLE company_profiles DROP COLUMN website_url;",
         {},
         {}},
        {"version 0 (a new, empty file)",
         "PRAGMA user_version = 0",
         {},
         damaged + "(brak tabel programu). Spróbuj wskazać wcześniejszą kopię."},
    };
    BackupFixture f;
    const QString good = f.target(QStringLiteral("dobra"));
    f.backup(good);
    const QByteArray goodBytes = test::readBytes(good + "/app.db");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString copy = folder.filePath("app.db");
        // Every case starts again from the bytes of the good backup, so the scripts do not add up.
        test::writeBytes(copy, c.bytes.isEmpty() ? goodBytes : c.bytes);
        if (!c.script.isEmpty()) {
            test::execFile(copy, c.script);
        }
        // Read after the script has run, so the comparison below shows only what the check itself
        // does to the file.
        const QByteArray checked = test::readBytes(copy);
        if (c.expected.isEmpty()) {
            EXPECT_NO_THROW(BackupService::verifyBackupDatabase(copy));
        } else {
            EXPECT_EQ(messageOf([&] { BackupService::verifyBackupDatabase(copy); }), c.expected);
        }
        // Read only: the file is unchanged and nothing appeared beside it.
        EXPECT_EQ(test::readBytes(copy), checked);
        // Opening a database for writing could leave a -journal, -wal or -shm file in the user's
        // backup folder.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"app.db"});
    }

    // An empty file opens as a database without a single table.
    {
        QTemporaryDir folder;
        test::writeBytes(folder.filePath("app.db"), {});
        EXPECT_EQ(
            messageOf([&] { BackupService::verifyBackupDatabase(folder.filePath("app.db")); }),
            damaged + "(brak tabel programu). Spróbuj wskazać wcześniejszą kopię.");
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"app.db"});
    }
    // A file that cannot be opened has its own message, with "otwarty" where the damaged ones say
    // "odtworzony". Only the beginning is compared, as the reason in brackets follows.
    EXPECT_TRUE(messageOf([&] { BackupService::verifyBackupDatabase(f.target("brak/app.db")); })
                    .startsWith("Plik bazy w kopii zapasowej jest uszkodzony i nie może zostać "
                                "otwarty ("));
}

TEST(BackupService, TargetWithALineBreakIsRefused)
{
    BackupFixture f;
    // A line feed inside the name and a carriage return at its very end; either one is enough for
    // a refusal.
    for (const QString& name : {QStringLiteral("kopia\nnowa"), QStringLiteral("kopia\r")}) {
        EXPECT_EQ(messageOf([&] { f.backup(f.target(name)); }),
                  "Ścieżka wybranego katalogu zawiera znak nowego wiersza, którego program nie "
                  "obsługuje. Wybierz katalog, w którego ścieżce nie ma takiego znaku.");
        // The path is checked before the target folder is made.
        EXPECT_FALSE(QFileInfo::exists(f.target(name)));
    }
}

namespace {

// A small file system of its own under a temporary folder, where the machine
// lets a test mount one.
struct SmallDisk {
    QTemporaryDir dir;
    bool mounted = false;

    // For 48 the mount option is "size=48k". Mounting needs privileges that a test run often
    // lacks; mounted then stays false and the test decides what to do. On other systems it is
    // false from the start.
    explicit SmallDisk(int kilobytes)
    {
#ifdef Q_OS_LINUX
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0,
                          options.constData()) == 0;
#else
        Q_UNUSED(kilobytes);
#endif
    }
    // Runs before the member dir is destroyed, so the file system is detached before QTemporaryDir
    // deletes the folder. MNT_DETACH succeeds even while something below is still open.
    ~SmallDisk()
    {
#ifdef Q_OS_LINUX
        if (mounted) {
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
        }
#endif
    }
};

}  // namespace

TEST(BackupService, FullDiskIsNamedInTheMessage)
{
    struct Case {
        const char* what;
        int kilobytes;
    };
    // The database copy (about 100 KB) does not fit, or the photos after it do not.
    const Case cases[] = {{"database", 48}, {"photos", 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the fixture and so destroyed after it: the disk stays mounted as long as
        // the fixture exists.
        SmallDisk disk(c.kilobytes);
        if (!disk.mounted) {
            // Leaves the whole test, not only this case.
            GTEST_SKIP() << "no file system can be mounted here";
        }
        BackupFixture f;
        f.putLiveFiles();
        // 1024 KB, twice the larger disk. With 512 KB the database copy of about 100 KB fits and
        // this photo is what fails; with 48 KB the database already fails.
        test::writeBytes(f.live("photos/2026/p1/big.jpg"), QByteArray(1024 * 1024, 'x'));
        const QString target = QDir(disk.dir.path()).filePath("kopia");
        try {
            f.backup(target);
            ADD_FAILURE() << "written";
        } catch (const store::FileSystemException& e) {
            EXPECT_TRUE(store::errorText(e).contains("Brak miejsca na dysku"))
                << store::errorText(e).toStdString();
        }
        // Nothing half written is left to fill the disk.
        EXPECT_EQ(test::snapshotTree(target).keys(), QStringList());
    }
}
