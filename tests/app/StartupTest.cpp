/*
 * Starts the program again and again inside one test process, over throwaway data folders, and
 * checks what each start leaves behind in the window, the database file, the error log and the
 * launch marker. A test builds a folder, may put files in it first, wraps it with environmentFor
 * and runs startApp or runGuarded on a Program, whose fields then tell how the start went. The
 * folder is what links two starts, so an earlier Program has to end before a later one can use the
 * same folder normally. The installed error log, the zone error handler and the default locale
 * belong to the whole process and outlive a single Program.
 */
#include "app/ErrorLog.h"
#include "app/Startup.h"
#include "app/SyncPageSource.h"
#include "app/TelemetryClient.h"
#include "services/AppServices.h"
#include "settings/core/BackupService.h"
#include "store/repositories/AuditLog.h"
#include "store/schema/AppDatabase.h"
#include "support/Await.h"
#include "support/FakeSeams.h"
#include "support/MemorySecretStore.h"
#include "support/TempDir.h"
#include "sync/module/SyncModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "shell/dashboard/DashboardPage.h"
#include "shell/dashboard/LoadingCard.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BrandLogoTile.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/RegistrationPlateBadge.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace welmora;

namespace {

// Builds new objects on each call, so two starts on one folder share its files but not the
// contents of the secret store. The clock is the real UTC one; the dialogs, document opener, exit
// and sharing are fakes.
services::AppSeams environmentFor(const test::TempDataDir& dir)
{
    return services::AppSeams{dir.dataDir(),
                              std::make_shared<store::UtcClock>(),
                              std::make_shared<welmora::test::MemorySecretStore>(),
                              std::make_shared<test::FakeFileDialogs>(),
                              std::make_shared<test::FakeDocumentOpener>(),
                              std::make_shared<test::FakeAppExit>(),
                              std::make_shared<test::FakeDocumentSharer>()};
}

// Creates the file if it is missing, so a test can plant a database of a chosen schema version
// before the program has ever run. It returns void because the ASSERT macros need that; a failed
// one leaves this helper only, not the test that called it.
void setUserVersion(const QString& path, int version)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql = QStringLiteral("PRAGMA user_version = %1").arg(version).toUtf8();
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A file that cannot be opened reads as empty text, which lets waitUntil poll a log that has not
// been created yet.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Makes a file read-only for this process, also for root (which ignores the
// permission bits): immutable while the object lives.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(QString path) : path_(std::move(path))
    {
        if (::geteuid() != 0) {
            QFile::setPermissions(path_, QFileDevice::ReadOwner);
            return;
        }
        // Stays false where the file system has no such attribute or the process may not set it.
        // works() then reports false and the destructor takes the permission branch.
        immutable_ = setImmutable(true);
    }
    // Linux refuses to delete an immutable file, even for root, so this object must be destroyed
    // before the folder that holds the file is removed. Declaring it after the folder gives that
    // order.
    ~ReadOnlyFile()
    {
        if (immutable_) {
            setImmutable(false);
        } else {
            QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    // Root depends on the attribute having been set; for other users the changed permission bits
    // count as enough.
    bool works() const { return ::geteuid() != 0 || immutable_; }

private:
    bool setImmutable(bool on)
    {
        // Read access is enough for these ioctls, and it is the only kind that still works when
        // the flag is to be cleared, since an immutable file cannot be opened for writing.
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        // The current flags are read first so that only the immutable bit changes and the file's
        // other attributes survive. If the read fails, the && below skips the write, so a set of
        // flags built from zero is never stored.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QString path_;
    bool immutable_ = false;
};

// A screenshot of the window when WELMORA_SCREENSHOT_DIR is set.
void shot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("WELMORA_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return;
    }
    // The result of save is dropped, so a folder that is missing or not writable costs the picture
    // and does not fail the test.
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QCoro::Task<void> failAfterAWhile()
{
    // Gives control back to the event loop first, so the exception comes after the caller has
    // already handed the task over, as with real background work, and not during the call itself.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("awaria w tle");
}

}  // namespace

TEST(Startup, FirstStartCreatesTheDatabaseAndTheLaunchMarker)
{
    test::TempDataDir dir;
    QString marker;
    {
        // The block ends this Program before the second start below, which would otherwise find
        // the folder in use.
        app::Program program;
        test::await(app::startApp(program, environmentFor(dir)));
        ASSERT_TRUE(program.window);
        EXPECT_FALSE(program.startupError);
        EXPECT_EQ(program.window->windowTitle(), "Welmora — protokoły wydania i zwrotu");
        // The marker need not exist yet when startApp finishes, so the test polls for it.
        ASSERT_TRUE(
            test::waitUntil([&] { return QFile::exists(dir.filePath(app::kFirstLaunchMarker)); }));
        QFile f(dir.filePath(app::kFirstLaunchMarker));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        marker = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(marker.endsWith('Z'));
        // The installed log is a process-wide pointer to a log that the Program holds, so it is
        // cleared while the Program still exists.
        app::setInstalledErrorLog(nullptr);
    }
    // A second start leaves the marker as it was.
    app::Program again;
    test::await(app::startApp(again, environmentFor(dir)));
    // Gives work that start-up has queued a turn to run, so that a late rewrite of the marker
    // would show in the comparison below.
    QCoreApplication::processEvents();
    QFile f(dir.filePath(app::kFirstLaunchMarker));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing the whole text catches a rewrite, which a check that the file exists would miss.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), marker);
    app::setInstalledErrorLog(nullptr);
}

TEST(Startup, MainWindowIsDarkAndPolishAndEscapingErrorsReachTheLog)
{
    test::TempDataDir dir;
    // A light system palette before start-up.
    QApplication::setPalette(QPalette(Qt::white));
    app::Program program;
    test::await(app::startApp(program, environmentFor(dir)));
    ASSERT_TRUE(program.mainWindow());
    EXPECT_EQ(program.mainWindow()->minimumSize(), shell::MainWindow::kMinimumSize);
    // The theme's own palette, whatever the system's appearance.
    EXPECT_EQ(program.mainWindow()->palette().color(QPalette::Window),
              views::theme::colors::background);
    EXPECT_EQ(QLocale().language(), QLocale::Polish);
    // The toolkit's standard texts come in Polish.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Anuluj");

    // Nobody awaits the spawned task, so its exception has no caller to go to. It ends in the zone
    // error handler, which start-up has connected to the error log.
    views::spawn(nullptr, failAfterAWhile());
    const QString log = dir.filePath("logs/errors.log");
    EXPECT_TRUE(test::waitUntil([&] { return readText(log).contains("awaria w tle"); }));
    // Pins the form of an entry: the bracket that closes the field before it, the source in its
    // own brackets, then the message up to the end of the line.
    EXPECT_TRUE(readText(log).contains("] [zone] awaria w tle\n"));
    app::setInstalledErrorLog(nullptr);
    // The zone handler is process-wide like the log, so it is emptied too; otherwise errors from
    // later tests would still go to the handler of this start.
    views::setZoneErrorHandler({});
}

// The page stays in its place with the reason when the module is missing or
// is some other file; the reason goes to the error log once.
TEST(Startup, ASyncModuleThatCannotBeLoadedLeavesAPageThatSaysSo)
{
    test::TempDataDir dir;
    app::Program program;
    test::await(app::startApp(program, environmentFor(dir)));
    ASSERT_TRUE(program.services);
    test::TempDataDir notAModule;
    // The name has to be the one the loader looks for in the folder. With another name this case
    // would be the same as the empty folder.
    QFile bogus(notAModule.filePath(QString("lib%1.so").arg(sync::kSyncModuleName)));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("to nie jest biblioteka");
    bogus.close();
    test::TempDataDir empty;
    for (const QString& folder : {empty.path(), notAModule.path()}) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The page gets no parent, so the unique_ptr owns it and destroys it at the end of the
            // turn; the second attempt has to go through loading again.
            std::unique_ptr<QWidget> page(app::createSyncPageFromModule(
                folder, *program.services, *program.database, nullptr));
            ASSERT_TRUE(page);
            auto* error = page->findChild<views::ErrorPanel*>();
            ASSERT_TRUE(error) << folder.toStdString();
            EXPECT_TRUE(error->messageLabel()->text().startsWith(
                "Synchronizacja z telefonem jest niedostępna"));
            EXPECT_FALSE(error->detailsLabel()->text().isEmpty());
        }
    }
    const QString log = readText(dir.filePath("logs/errors.log"));
    // Two folders with two attempts each make four failures but two entries: the first failure in
    // a folder is logged and the repeat adds nothing.
    EXPECT_EQ(log.count("Nie udało się wczytać modułu synchronizacji"), 2) << log.toStdString();
    app::setInstalledErrorLog(nullptr);
}

TEST(Startup, NewerDatabaseShowsTheErrorWindowAndWritesNoMarker)
{
    test::TempDataDir dir;
    // Only the version number is planted. It is higher than this program's own schema, which is
    // enough for the start to refuse the file.
    setUserVersion(dir.filePath("app.db"), 8);
    // Sets a locale that is not Polish, so the last check can tell that a failed start leaves it
    // alone, while a successful one switches to Polish.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    app::Program program;
    test::await(app::startApp(program, environmentFor(dir)));
    app::setInstalledErrorLog(nullptr);
    ASSERT_TRUE(program.startupError);
    EXPECT_TRUE(program.startupError->contains("nowszej wersji programu (schemat 8)"));
    ASSERT_TRUE(program.window);
    EXPECT_EQ(program.window->windowTitle(), "Welmora — błąd startu");
    auto* message = program.window->findChild<QLabel*>("startupErrorMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), *program.startupError);
    // The text can hold file paths and messages from elsewhere; as plain text, none of it can be
    // taken for markup.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(QFile::exists(dir.filePath(app::kFirstLaunchMarker)));

    // Themed, with the outlined error glyph, but with no locale of its own.
    EXPECT_EQ(program.window->palette().color(QPalette::Window), views::theme::colors::background);
    auto* icon = program.window->findChild<views::IconView*>("startupErrorIcon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->glyph(), views::icons::Glyph::error);
    EXPECT_FALSE(icon->isFilled());
    EXPECT_EQ(icon->color(), QColor(0xF4, 0x43, 0x36));
    EXPECT_EQ(icon->size(), QSize(48, 48));
    auto* heading = program.window->findChild<QLabel*>("startupErrorHeading");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->font(), views::theme::font(views::theme::TextRole::headlineSmall));
    EXPECT_EQ(QLocale().language(), QLocale::English);
}

TEST(Startup, FileThatIsNotADatabaseIsLeftAsItWas)
{
    test::TempDataDir dir;
    // Has no SQLite header at its start, so the engine rejects the file when it first reads it,
    // not when it opens it.
    const QByteArray junk("this is not a database at all, just some text........");
    {
        QFile f(dir.filePath("app.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    app::Program program;
    test::await(app::startApp(program, environmentFor(dir)));
    app::setInstalledErrorLog(nullptr);
    ASSERT_TRUE(program.startupError);
    // The reason in Polish with the file's path; the engine's own words only
    // under "Szczegóły techniczne", folded.
    EXPECT_EQ(program.startupError->section('\n', 0, 4),
              "Nie udało się otworzyć bazy danych programu.\n\nPlik: " + dir.filePath("app.db") +
                  "\nPowód: Plik nie jest bazą danych programu.\n");
    EXPECT_FALSE(program.startupError->contains("file is not a database"));
    auto* details = program.window->findChild<QLabel*>("startupErrorDetails");
    auto* toggle = program.window->findChild<QToolButton*>("startupErrorDetailsToggle");
    ASSERT_TRUE(details && toggle);
    EXPECT_EQ(toggle->text(), "Szczegóły techniczne");
    EXPECT_TRUE(details->text().contains("file is not a database"));
    // isVisibleTo tells whether the label would show if the window did, so it tests the folding
    // alone, whatever the state of the window itself.
    EXPECT_FALSE(details->isVisibleTo(program.window.get()));
    toggle->click();
    EXPECT_TRUE(details->isVisibleTo(program.window.get()));
    shot(*program.window, "startup-error-not-a-database");
    // The database object goes first, so that anything written while it closes would also show up
    // in the comparison of the bytes.
    program.database.reset();
    QFile f(dir.filePath("app.db"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
}

TEST(Startup, FinishesAPendingRestoreInTheRestoredDatabase)
{
    test::TempDataDir dir;
    {
        QFile note(dir.filePath(settings::kPendingRestoreFile));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        // Three lines: a time, the backup's folder and a number of photos. The second comes back
        // below as the entity id, and the 4 as "Zdjęć: 4".
        note.write("2026-03-14T09:20:30.000Z\n/media/usb/kopia\n4");
    }
    app::Program program;
    test::await(app::startApp(program, environmentFor(dir)));
    app::setInstalledErrorLog(nullptr);
    ASSERT_FALSE(program.startupError);
    EXPECT_FALSE(QFile::exists(dir.filePath(settings::kPendingRestoreFile)));
    const auto rows = test::await(program.database->select(
        QStringLiteral("SELECT action, entity_type, entity_id, details FROM audit_events")));
    // Exactly one row: the restore is recorded once, and with the note removed a later start has
    // nothing left to record.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<QString>(rows[0][u"action"]), "restored");
    EXPECT_EQ(std::get<QString>(rows[0][u"entity_type"]), "Backup");
    EXPECT_EQ(std::get<QString>(rows[0][u"entity_id"]), "/media/usb/kopia");
    EXPECT_EQ(std::get<QString>(rows[0][u"details"]), "Zdjęć: 4");
}

TEST(Startup, PutsBackTheDatabaseThatAnInterruptedRestoreMovedAside)
{
    test::TempDataDir dir;
    {
        store::AppDatabase db(dir.dataDir());
        const store::UtcClock clock;
        store::AuditLog log(db, clock);
        test::await(log.record(db, store::AuditAction::created, "Protocol", "kept"));
        // Closed before the rename, so that no open connection is still working on the file under
        // its old name.
        test::await(db.close());
    }
    ASSERT_TRUE(QFile::rename(dir.filePath("app.db"), dir.filePath("app.db.przed-odtworzeniem")));

    app::Program program;
    test::await(app::startApp(program, environmentFor(dir)));
    app::setInstalledErrorLog(nullptr);
    ASSERT_FALSE(program.startupError);
    EXPECT_FALSE(QFile::exists(dir.filePath("app.db.przed-odtworzeniem")));
    const auto rows =
        test::await(program.database->select(QStringLiteral("SELECT entity_id FROM audit_events")));
    ASSERT_EQ(rows.size(), 1u);
    // The row is the proof that the old file came back. A start that had simply made a new, empty
    // database would also succeed without an error.
    EXPECT_EQ(std::get<QString>(rows[0][u"entity_id"]), "kept");
}

TEST(Startup, AFailureOutsideTheProbeShowsTheErrorWindowWithItsReason)
{
    test::TempDataDir dir;
    services::AppSeams seams = environmentFor(dir);
    // With this seam null the start fails with an exception, not with a finding about the
    // database, and so takes the path that runGuarded handles.
    seams.secretStore.reset();
    app::Program program;
    app::runGuarded(program, seams);
    // runGuarded is not awaited here, so the arrival of a window is the sign that the failure has
    // been dealt with.
    ASSERT_TRUE(test::waitUntil([&] { return program.window != nullptr; }));
    app::setInstalledErrorLog(nullptr);

    const QString expected = QStringLiteral(
        "Nie udało się uruchomić programu.\n\nSzczegóły: Brak usługi platformy: bezpieczny "
        "magazyn kluczy.");
    ASSERT_TRUE(program.startupError);
    EXPECT_EQ(*program.startupError, expected);
    EXPECT_FALSE(program.mainWindow());
    EXPECT_EQ(program.window->windowTitle(), "Welmora — błąd startu");
    EXPECT_TRUE(program.window->isVisible());
    auto* message = program.window->findChild<QLabel*>("startupErrorMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), expected);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    auto* heading = program.window->findChild<QLabel*>("startupErrorHeading");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), "Nie można uruchomić programu");
    // Logged as an error of the guarded scope; nothing else was started.
    EXPECT_TRUE(readText(dir.filePath("logs/errors.log"))
                    .contains("] [zone] Brak usługi platformy: bezpieczny magazyn kluczy.\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath("app.db")));
    EXPECT_FALSE(QFile::exists(dir.filePath(app::kFirstLaunchMarker)));
}

TEST(Startup, EveryWindowCarriesTheProgramsIconFromTheBrandDrawing)
{
    test::TempDataDir dir;
    app::Program program;
    test::await(app::startApp(program, environmentFor(dir)));
    app::setInstalledErrorLog(nullptr);
    ASSERT_TRUE(program.mainWindow());
    const QIcon icon = program.mainWindow()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int side : {16, 32, 48, 256}) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side)));
        const QImage image = icon.pixmap(side, side).toImage();
        // The dark tile with the drawing: nearly opaque inside, see-through at its
        // rounded corners.
        EXPECT_GT(qAlpha(image.pixel(side / 2, side / 4)), 200);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // Going through a pixmap can change the pixel format, and QImage treats images of
        // different formats as unequal, so the drawing is converted to the icon's format first.
        EXPECT_EQ(image, views::BrandLogoTile::tileImage(side).convertToFormat(image.format()));
    }
}

namespace {

// A transaction's body that sends a statement to the database instead of
// its own transaction: both wait for each other for good.
QCoro::Task<void> sendPastItsOwnTransaction(store::Transaction& tx)
{
    // This one goes through the transaction and completes, so the transaction is certainly open
    // when the next statement is sent around it.
    co_await tx.select(QStringLiteral("SELECT 1"));
    co_await tx.database().select(QStringLiteral("SELECT 'past the transaction'"));
}

}  // namespace

TEST(Startup, AStatementStuckBehindAnOpenTransactionIsWrittenToTheErrorLog)
{
    test::TempDataDir dir;
    app::Program program;
    test::await(app::startApp(program, environmentFor(dir)));
    ASSERT_TRUE(program.errorLog);
    // Held in a variable and not awaited: the task cannot finish, so waiting for it would hang the
    // test.
    auto stuck = program.database->transaction(&sendPastItsOwnTransaction);
    const QString log = program.errorLog->currentFile();
    // The entry is written only after the statement has been waiting for some time, hence the
    // explicit limit.
    ASSERT_TRUE(test::waitUntil(
        [&] { return readText(log).contains(QStringLiteral("SELECT 'past the transaction'")); },
        15000));
    EXPECT_TRUE(readText(log).contains(QStringLiteral("] [database] Polecenie bazy danych czeka")));
}

TEST(Startup, AReadOnlyDatabaseIsSaidAtStartWithItsPath)
{
    test::TempDataDir dir;
    {
        store::AppDatabase db(dir.dataDir());
        // An empty result means that the probe found nothing wrong. The file is then a valid
        // database, and the lost write access is the only thing the start below can object to.
        ASSERT_FALSE(test::await(store::probeDatabase(db)));
        test::await(db.close());
    }
    const QString path = dir.filePath("app.db");
    // Declared between the folder and the Program: the Program is destroyed first, then the file
    // becomes writable again, then the folder goes.
    const ReadOnlyFile readOnly(path);
    if (!readOnly.works()) {
        GTEST_SKIP() << "the file cannot be made read-only here";
    }
    app::Program program;
    test::await(app::startApp(program, environmentFor(dir)));
    app::setInstalledErrorLog(nullptr);
    ASSERT_TRUE(program.startupError);
    EXPECT_TRUE(program.startupError->startsWith(
        "Program nie może zapisywać w pliku bazy danych.\n\nPlik: " + path +
        "\nPowód: Brak "
        "uprawnień do pliku lub folderu."))
        << program.startupError->toStdString();
    // A start that fails on the database does not keep it in the Program, so callers must check
    // before using the pointer.
    EXPECT_FALSE(program.database);
    auto* details = program.window->findChild<QLabel*>("startupErrorDetails");
    ASSERT_TRUE(details);
    EXPECT_FALSE(details->text().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(app::kFirstLaunchMarker)));
    program.window->resize(720, 480);
    shot(*program.window, "startup-error-read-only");
}

// Within one process too: a second start on the folder of a running one
// shows only its window and writes nothing; once the first has ended, a
// start works again.
TEST(Startup, ASecondStartOnTheSameFolderOnlySaysSo)
{
    test::TempDataDir dir;
    // On the heap, so that the first run can be ended in the middle of the test.
    auto first = std::make_unique<app::Program>();
    test::await(app::startApp(*first, environmentFor(dir)));
    ASSERT_TRUE(first->mainWindow());
    // Waits for the last file this start is known to write, so that its own late work does not
    // fall between the reading of the time below and the comparison.
    ASSERT_TRUE(
        test::waitUntil([&] { return QFile::exists(dir.filePath(app::kFirstLaunchMarker)); }));
    const QDateTime modified = QFileInfo(dir.filePath("app.db")).lastModified();

    {
        app::Program second;
        test::await(app::startApp(second, environmentFor(dir)));
        EXPECT_TRUE(second.secondInstance);
        EXPECT_FALSE(second.database);
        ASSERT_TRUE(second.window);
        auto* message = second.window->findChild<QLabel*>("secondInstanceMessage");
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->text().startsWith(
            "Program Welmora jest już uruchomiony na tym komputerze dla tego użytkownika."));
        auto* close = second.window->findChild<QPushButton*>("secondInstanceClose");
        ASSERT_TRUE(close);
        EXPECT_EQ(close->text(), "Zamknij");
        shot(*second.window, "second-instance");
        close->click();
        EXPECT_FALSE(second.window->isVisible());
    }
    // An unchanged time shows that the second start did not write to the database file the first
    // one is using.
    EXPECT_EQ(QFileInfo(dir.filePath("app.db")).lastModified(), modified);
    app::setInstalledErrorLog(nullptr);
    // Ends the first run and with it the hold on the folder; the log pointer is cleared just
    // before, while the log still exists.
    first.reset();

    app::Program again;
    test::await(app::startApp(again, environmentFor(dir)));
    app::setInstalledErrorLog(nullptr);
    EXPECT_FALSE(again.secondInstance);
    EXPECT_TRUE(again.mainWindow());
}

TEST(Startup, PhotosLeftHalfReceivedByAnInterruptedRunAreRemoved)
{
    test::TempDataDir dir;
    const QString folder = dir.filePath("photos/2026/3f2b8c1e-9d4a-4b7e-8f01-2a3b4c5d6e7f");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The finished photo's name followed by a part of its own and the ending .odbieranie, the form
    // in which start-up recognises an unfinished file.
    const QString staged = folder + "/b.jpg.0011223344556677.odbieranie";
    {
        QFile file(staged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 1 << 20 is 1,048,576 bytes, so the file holds real content and is not removed merely for
        // being empty.
        file.write(QByteArray(1 << 20, 'x'));
    }
    app::Program program;
    test::await(app::startApp(program, environmentFor(dir)));
    app::setInstalledErrorLog(nullptr);
    ASSERT_TRUE(program.mainWindow());
    // Checked without polling: the removal is already done when startApp finishes.
    EXPECT_FALSE(QFile::exists(staged));
}

namespace {

// What the main window held when the platform first showed it.
struct FirstShown : QObject {
    app::Program* program = nullptr;
    bool seen = false;
    bool anyPageBuilt = false;
    int dashboards = 0;

    // Installed on the application object, it sees the events of all objects in the main thread.
    // It only looks: passing the event to the base class returns false, so delivery goes on as
    // usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        shell::MainWindow* main = program ? program->mainWindow() : nullptr;
        // Expose events go to the QWindow, not to the widget, so the main window is matched by its
        // handle. They are also sent when a window becomes hidden, which isExposed rules out.
        if (!seen && event->type() == QEvent::Expose && window && main &&
            window == main->windowHandle() && window->isExposed()) {
            // Set before the counting, so that later exposures cannot overwrite what the first one
            // found.
            seen = true;
            for (int i = 0; i < services::pages::count; ++i) {
                anyPageBuilt = anyPageBuilt || main->shell()->builtPage(i);
            }
            // Searches the widget tree as well, which would find a dashboard that the shell does
            // not list as a built page.
            dashboards = int(main->findChildren<shell::DashboardPage*>().size());
        }
        return QObject::eventFilter(watched, event);
    }
};

// Gathers the texts of the whole widget tree, hidden widgets included, from the three kinds of
// widget that show text here. The order follows the kinds, not the layout, so use it to look for a
// text and not to compare positions.
QStringList textsIn(const QWidget& root)
{
    QStringList out;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        out << label->text();
    }
    for (const views::ElidedLabel* label : root.findChildren<views::ElidedLabel*>()) {
        out << label->text();
    }
    for (const views::RegistrationPlateBadge* plate :
         root.findChildren<views::RegistrationPlateBadge*>()) {
        out << plate->displayText();
    }
    return out;
}

}  // namespace

// The window comes before anything of the workshop's data is read: at its
// first frame no page exists, so no panel has asked for the protocol list.
// The dashboard follows in the turns after that frame, shows its loading
// cards and fills with what the file holds.
TEST(Startup, TheFirstFrameComesBeforeTheProtocolsAreReadAndTheDashboardFillsAfter)
{
    test::TempDataDir dir;
    {
        // Seeds the folder through a complete run, which ends with the block so that the start
        // under test is not turned away as a second instance.
        app::Program seeding;
        test::await(app::startApp(seeding, environmentFor(dir)));
        ASSERT_TRUE(seeding.mainWindow());
        services::AppServices& services = *seeding.services;
        const store::Client client = test::await(services.clients.create("Anna Nowak"));
        const store::Vehicle vehicle = test::await(services.vehicles.create("WX 1001A"));
        test::await(services.protocols.createIssueDraft(client.id(), vehicle.id()));
        app::setInstalledErrorLog(nullptr);
    }

    app::Program program;
    FirstShown first;
    first.program = &program;
    // Installed before the start, because the window may already be exposed while startApp is
    // being awaited.
    qApp->installEventFilter(&first);
    test::await(app::startApp(program, environmentFor(dir)));
    app::setInstalledErrorLog(nullptr);
    ASSERT_TRUE(program.mainWindow());
    ASSERT_TRUE(test::waitUntil([&] { return first.seen; }));
    qApp->removeEventFilter(&first);
    // These values were recorded during the first exposure. Asking the shell now would prove
    // nothing, as the dashboard may have been built since.
    EXPECT_FALSE(first.anyPageBuilt);
    EXPECT_EQ(first.dashboards, 0);

    shell::HomeShell& home = *program.mainWindow()->shell();
    ASSERT_TRUE(test::waitUntil([&] { return home.builtPage(services::pages::dashboard); }));
    QWidget& dashboard = *home.builtPage(services::pages::dashboard);
    EXPECT_TRUE(dashboard.isVisible());
    // Both conditions are needed: the absence of loading cards is also true before they appear,
    // while the seeded plate "WX 1001A" shows that the protocols have been read.
    ASSERT_TRUE(test::waitUntil([&] {
        return dashboard.findChildren<shell::LoadingCard*>().isEmpty() &&
               textsIn(dashboard).join('\n').contains("WX 1001A");
    }));
    shot(*program.window, "first-frame-then-dashboard");
}
