/*
 * Tests the backup card from its buttons down to the files it writes and swaps. Folder pickers are
 * answered from a queue filled before each press, and an empty queue stands for a cancelled pick.
 * A backup ends in a message on the card; a restore first checks the folder, then asks for a typed
 * word in a dialog, then closes the database and replaces the live files. The order matters: up to
 * the confirmation the database must stay open and the card usable, while after it only a restart
 * is left, whether the restore succeeded or failed.
 */
#include "settings/core/BackupService.h"
#include "settings/ui/BackupCard.h"
#include "settings/ui/RestoreConfirmDialog.h"
#include "support/FaultyFileOps.h"
#include "support/PageFixture.h"
#include "support/SqliteFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace welmora;
using settings::BackupCard;
using test::await;
using test::waitUntil;

namespace {

class BackupCardTest : public test::PageFixture {
protected:
    // The file operations can be replaced to make chosen steps fail. They are shared, so a test
    // that keeps its own pointer can add failures after the card is built.
    BackupCard* open(
        std::shared_ptr<store::FileOps> files = std::make_shared<store::SystemFileOps>())
    {
        card = host(new BackupCard(*services, std::move(files)));
        return card;
    }

    // A path inside the program's data directory, while outsidePath() gives places where a backup
    // may go.
    QString live(const QString& relative) const { return dir.filePath(relative); }

    // Protocol files in two folders and a logo.
    void putLiveFiles(int photos)
    {
        // Photo i has 100 + i bytes and goes to folder p0 or p1 by turns. Three photos give
        // p0/zdjecie0.jpg, p1/zdjecie1.jpg and p0/zdjecie2.jpg with 100, 101 and 102 bytes. The
        // size test relies on these numbers.
        for (int i = 0; i < photos; ++i) {
            test::writeFileBytes(
                live(QStringLiteral("photos/2026/p%1/zdjecie.jpg")
                         .arg(i % 2)
                         .replace(QStringLiteral("zdjecie"), QStringLiteral("zdjecie%1").arg(i))),
                QByteArray(100 + i, 'p'));
        }
        // Written even for 0 photos. The logo is no photo, so the card's count must leave it out.
        test::writeFileBytes(live(QStringLiteral("branding/logo.png")), "logo");
    }

    // Runs the card's backup into `folder` and waits for its message.
    QString backupInto(const QString& folder)
    {
        dialogs->folderAnswers.push_back(folder);
        click(QStringLiteral("backupButton"));
        // The card is busy as soon as the click returns, so a message left from an earlier run
        // cannot end the wait early. EXPECT and not ASSERT, because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(waitUntil([this] { return !card->isBusy() && !card->message().isEmpty(); }));
        return card->message();
    }

    // Picks `folder` for a restore and waits for the confirmation dialog.
    void startRestore(const QString& folder)
    {
        // Expects no dialog to be open: a depth of 1 then means that just the confirmation is on
        // the navigator. It also needs a folder that passes the card's check, since a refused one
        // opens no dialog.
        dialogs->folderAnswers.push_back(folder);
        click(QStringLiteral("restoreButton"));
        ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 1; }));
        ASSERT_TRUE(navigator->findChild<settings::RestoreConfirmDialog*>());
    }

    // Call it with the confirmation open. The spaces and small letters are deliberate: the word is
    // accepted trimmed and in any case.
    void confirmRestore()
    {
        find<QLineEdit>(QStringLiteral("restoreConfirmEdit"))->setText(QStringLiteral(" odtwórz "));
        click(QStringLiteral("restoreConfirm"));
    }

    // The card last opened. It has to be cleared when the navigator is reset, or it would point to
    // a deleted widget.
    BackupCard* card = nullptr;
};

// Below 1024 the size is in bytes, then in whole rounded kilobytes, then in megabytes with one
// decimal. 1535 / 1024 = 1.499 gives 1 KB and 1536 / 1024 = 1.5 gives 2 KB. The unit is chosen
// before rounding, so 1048575 reads "1024 KB" and not "1.0 MB". Megabytes are the largest unit,
// even for 10240 of them.
TEST(FormatByteSize, ReadsBytesKilobytesAndMegabytes)
{
    struct Case {
        qint64 bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1535, "1 KB"},
        {1536, "2 KB"},
        {1048575, "1024 KB"},
        {1048576, "1.0 MB"},
        {5767168, "5.5 MB"},  // 5.5 x 1048576
        {10LL * 1024 * 1024 * 1024, "10240.0 MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settings::formatByteSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    }
}

// Case and outer white space, tabs included, do not matter, but the accent does: "ODTWORZ" is
// refused. So is the right word with anything added.
TEST(RestoreConfirmation, MatchesTheWordTrimmedInAnyCase)
{
    struct Case {
        const char* typed;
        bool matches;
    };
    const Case cases[] = {
        {"ODTWÓRZ", true},  {"odtwórz", true},   {"  OdTwÓrZ \t", true},
        {"ODTWORZ", false}, {"ODTWÓRZ!", false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settings::RestoreConfirmDialog::matchesConfirmation(QString::fromUtf8(c.typed)),
                  c.matches)
            << c.typed;
    }
}

TEST_F(BackupCardTest, WritesABackupAndReportsFilesAndSize)
{
    struct Case {
        int photos;
        const char* word;
    };
    // Polish has three forms here: 0 takes "zdjęć", 1 "zdjęcie" and 3 "zdjęcia", so one count of
    // each kind is tried.
    const Case cases[] = {{0, "zdjęć"}, {1, "zdjęcie"}, {3, "zdjęcia"}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photos);
        // Removes the photos of the case before, so that each count holds whatever the order of
        // the cases.
        QDir(live(QStringLiteral("photos"))).removeRecursively();
        putLiveFiles(c.photos);
        const QString folder = outsidePath(QStringLiteral("kopia-%1").arg(c.photos));
        const QString message = backupInto(folder);

        ASSERT_TRUE(settings::BackupService::looksLikeBackup(folder));
        qint64 photoBytes = 0;
        // Repeats the sizes of putLiveFiles(): three photos make 100 + 101 + 102 = 303 bytes.
        for (int i = 0; i < c.photos; ++i) {
            photoBytes += 100 + i;
        }
        // The database is measured in the backup, because the message describes the copy, whose
        // size need not equal that of the live file.
        const qint64 total =
            QFileInfo(QDir(folder).filePath(QStringLiteral("app.db"))).size() + photoBytes;
        // The last arg() call fills its three places in one pass, so a percent sign in the
        // folder's path cannot be taken for a place to fill.
        EXPECT_EQ(message,
                  QStringLiteral("Kopia zapasowa gotowa: baza danych i %1 %2 (%3) w "
                                 "katalogu %4")
                      .arg(c.photos)
                      .arg(QString::fromUtf8(c.word), settings::formatByteSize(total), folder));
        EXPECT_FALSE(card->isError());
        EXPECT_EQ(find<QLabel>(QStringLiteral("backupMessageText"))->text(), message);
    }
    // value(0) gives an empty string when nothing was asked, so a missing question fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(dialogs->acceptLabelsAsked().value(0), QStringLiteral("Zapisz kopię tutaj"));
}

TEST_F(BackupCardTest, BothButtonsWaitWhileABackupRuns)
{
    open();
    dialogs->folderAnswers.push_back(outsidePath(QStringLiteral("kopia")));
    click(QStringLiteral("backupButton"));
    // Checked with no wait after the click: the card has to turn busy within it, or a quick second
    // press could start another run.
    EXPECT_TRUE(card->isBusy());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("backupButton"))->isEnabled());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("restoreButton"))->isEnabled());
    ASSERT_TRUE(waitUntil([this] { return !card->isBusy(); }));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("backupButton"))->isEnabled());
}

TEST_F(BackupCardTest, ABackupRefusedByTheServiceShowsItsReason)
{
    open();
    // The support directory itself is no place for a backup.
    const QString message = backupInto(dir.filePath(QStringLiteral("kopia")));
    EXPECT_TRUE(card->isError());
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("Nie można zapisać kopii zapasowej w katalogu "
                                          "danych programu")))
        << message.toStdString();
}

TEST_F(BackupCardTest, CancelledPickersChangeNothing)
{
    // No answer is queued, so both picks count as cancelled. The buttons are pressed in a fixed
    // order, which the list of accept labels below repeats.
    open();
    for (const char* button : {"backupButton", "restoreButton"}) {
        click(QString::fromLatin1(button));
        QTest::qWait(20);  // a cancelled pick starts nothing later either
        EXPECT_FALSE(card->isBusy());
        EXPECT_TRUE(card->message().isEmpty());
        EXPECT_FALSE(find<QWidget>(QStringLiteral("backupMessage"))->isVisible());
        EXPECT_EQ(navigator->depth(), 0);
    }
    EXPECT_EQ(dialogs->acceptLabelsAsked(),
              (QStringList{QStringLiteral("Zapisz kopię tutaj"),
                           QStringLiteral("Odtwórz z tego katalogu")}));
    EXPECT_FALSE(db->isClosed());
}

TEST_F(BackupCardTest, AFolderWithoutTheMarkerIsRefusedWithoutAsking)
{
    open();
    const QString folder = outsidePath(QStringLiteral("bez-znacznika"));
    // The database file is there but not the marker, so the name app.db alone must not make a
    // folder count as a backup.
    test::writeFileBytes(QDir(folder).filePath(QStringLiteral("app.db")), "not really");
    dialogs->folderAnswers.push_back(folder);
    click(QStringLiteral("restoreButton"));
    ASSERT_TRUE(waitUntil([this] { return !card->message().isEmpty(); }));
    EXPECT_EQ(card->message(),
              QStringLiteral("Wybrany katalog nie zawiera kopii zapasowej tej aplikacji. Wskaż "
                             "katalog, w którym wcześniej zapisano kopię."));
    EXPECT_TRUE(card->isError());
    // The refusal comes before the dialog, so nobody types the word for a folder that cannot be
    // restored.
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_FALSE(db->isClosed());
}

TEST_F(BackupCardTest, AnsweringTheConfirmationOtherwiseKeepsTheDatabaseOpen)
{
    open();
    const QString folder = outsidePath(QStringLiteral("kopia"));
    backupInto(folder);
    // The result of the backup is still on the card. A cancelled restore must neither clear nor
    // replace it.
    const QString previous = card->message();
    for (const char* how : {"escape", "scrim", "cancel"}) {
        SCOPED_TRACE(how);
        startRestore(folder);
        auto* confirm = find<QPushButton>(QStringLiteral("restoreConfirm"));
        // The button follows the text: off when empty, off for the word without its accent, on for
        // the right word. Each way out is then taken with the button enabled, which shows that
        // typing the word alone starts nothing.
        EXPECT_FALSE(confirm->isEnabled());
        find<QLineEdit>(QStringLiteral("restoreConfirmEdit"))->setText(QStringLiteral("ODTWORZ"));
        EXPECT_FALSE(confirm->isEnabled());
        find<QLineEdit>(QStringLiteral("restoreConfirmEdit"))->setText(QStringLiteral("odtwórz"));
        EXPECT_TRUE(confirm->isEnabled());
        // Turned into a string because == on two char pointers would compare addresses and not the
        // text.
        if (std::string(how) == "escape") {
            QTest::keyClick(find<QWidget>(QStringLiteral("restoreConfirmEdit")), Qt::Key_Escape);
        } else if (std::string(how) == "scrim") {
            // A point near the corner of the route, so that the click meets the scrim and not the
            // dialog.
            QTest::mouseClick(find<QWidget>(QStringLiteral("dialogRoute")), Qt::LeftButton,
                              Qt::NoModifier, QPoint(5, 5));
        } else {
            click(QStringLiteral("restoreCancel"));
        }
        ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 0; }));
        QTest::qWait(20);  // a cancelled restore closes nothing later either
        EXPECT_FALSE(db->isClosed());
        EXPECT_FALSE(card->isBusy());
        EXPECT_EQ(card->message(), previous);
    }
}

TEST_F(BackupCardTest, RestoresAndOffersOnlyToEndTheProgram)
{
    putLiveFiles(3);
    open();
    const QString folder = outsidePath(QStringLiteral("kopia"));
    backupInto(folder);
    // Written after the backup, so the backup does not hold it. A restore that merged the folders
    // would leave it behind; it must be gone, because the photos are replaced as a whole.
    test::writeFileBytes(live(QStringLiteral("photos/2026/p9/po-kopii.jpg")), "later");

    startRestore(folder);
    confirmRestore();
    ASSERT_TRUE(waitUntil(
        [this] { return navigator->findChild<settings::RestoreFinishedDialog*>() != nullptr; }));
    EXPECT_TRUE(db->isClosed());
    EXPECT_FALSE(card->isBusy());
    // Success is told by the dialog alone, and the card stays without a message.
    EXPECT_TRUE(card->message().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(live(QStringLiteral("photos/2026/p9/po-kopii.jpg"))));
    // Still there while the finished dialog is open, before the program has ended.
    EXPECT_TRUE(QFileInfo::exists(live(QStringLiteral("restore-pending.txt"))));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dialogText"))->text(),
              QStringLiteral("Przywrócono 3 zdjęcia i wszystkie dane z kopii. Aplikacja musi "
                             "zostać teraz zamknięta i uruchomiona ponownie — dopóki tego nie "
                             "zrobisz, przywrócone protokoły nie będą widoczne, a dalsza praca na "
                             "tym oknie nie jest bezpieczna."));

    // Neither Escape nor the scrim closes it; its button ends the program with 0.
    QTest::keyClick(find<QWidget>(QStringLiteral("restoreQuit")), Qt::Key_Escape);
    QTest::mouseClick(find<QWidget>(QStringLiteral("dialogRoute")), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, 5));
    QTest::qWait(20);  // neither closes the question later either
    EXPECT_EQ(navigator->depth(), 1);
    // The fixture records exit codes, so the test can press the button and go on. Before the press
    // the list must be empty, and after it hold one 0.
    EXPECT_TRUE(exit->codes.isEmpty());
    click(QStringLiteral("restoreQuit"));
    EXPECT_EQ(exit->codes, QList<int>{0});
}

TEST_F(BackupCardTest, AFailedRestoreSaysWhetherTheDataIsIntact)
{
    // undoFails decides whether the second failure is added, and with it which message has to
    // appear.
    struct Case {
        const char* name;
        bool undoFails;
        const char* starts;
    };
    const Case cases[] = {
        {"rolled back", false,
         "Nie udało się odtworzyć danych z kopii — Twoje dotychczasowe dane pozostały "
         "nienaruszone, ale połączenie z bazą zostało już zamknięte."},
        {"roll-back failed", true,
         "Nie udało się odtworzyć danych z kopii, a przywrócenie poprzedniego stanu również się "
         "nie powiodło — dane mogą być niekompletne. Poprzednie pliki zachowano z końcówką "
         "„.przed-odtworzeniem”. ZAMKNIJ APLIKACJĘ i skontaktuj się z pomocą techniczną, zanim "
         "cokolwiek zmienisz. Szczegóły: "},
    };
    // The directories outlive their pass, since the fixture's database and services still use the
    // last one until the next pass replaces them. Holding them by pointer keeps the reference to
    // each valid when the vector grows.
    std::vector<std::unique_ptr<test::TempDataDir>> supports;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDataDir& support =
            *supports.emplace_back(std::make_unique<test::TempDataDir>());
        // A failed restore leaves the database closed, so each case needs a new one. The order
        // counts: first the widgets, then the services they use, then the database beneath both.
        navigator.reset();
        services.reset();
        db = std::make_unique<store::AppDatabase>(support.dataDir());
        ASSERT_FALSE(await(store::probeDatabase(*db)));
        services = servicesOver(support.dataDir());
        for (const char* file : {"photos/2026/p1/a.jpg", "branding/logo.png"}) {
            test::writeFileBytes(support.filePath(QString::fromLatin1(file)), "live");
        }
        auto files = std::make_shared<test::FaultyFileOps>();
        open(files);
        const QString folder = outsidePath(QStringLiteral("kopia-") + QString::number(c.undoFails));
        // The backup is made before any failure is set, so only the restore meets one.
        backupInto(folder);

        // The swap of "photos" fails; when the undo of the database's swap fails as well,
        // the live data is left half swapped.
        files->failAt(store::FileOpKind::Rename, 1, QStringLiteral("photos.restoring -> "));
        // The undo moves the restored database from its live name back to "app.db.restoring". The
        // pattern names that direction, so the swap forward, which moves the other way, does not
        // match it.
        if (c.undoFails) {
            files->failAt(store::FileOpKind::Rename, 1,
                          QStringLiteral("app.db -> ") +
                              support.filePath(QStringLiteral("app.db")) +
                              QStringLiteral(".restoring"));
        }
        startRestore(folder);
        confirmRestore();
        ASSERT_TRUE(waitUntil([this] { return !card->isBusy() && !card->message().isEmpty(); }));
        const QString message = card->message();
        EXPECT_TRUE(card->isError());
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.starts))) << message.toStdString();
        // Only the first message says "nienaruszone". After a failed undo the card must not claim
        // that the data is intact.
        EXPECT_EQ(message.contains(QStringLiteral("nienaruszone")), !c.undoFails);
        EXPECT_EQ(navigator->depth(), 0);
        EXPECT_TRUE(db->isClosed());  // closed for the rest of the run, as the message says
        // Only the restart is left: nothing else can be started, and the message stays.
        EXPECT_FALSE(find<QPushButton>(QStringLiteral("backupButton"))->isEnabled());
        EXPECT_FALSE(find<QPushButton>(QStringLiteral("restoreButton"))->isEnabled());
        // Called directly, past the disabled buttons: the methods themselves have to refuse after
        // a failed restore. The unchanged message shows that neither started a new run.
        await(card->createBackup());
        await(card->restoreBackup());
        EXPECT_EQ(card->message(), message);
        test::expectNothingClipped(card);
        shot(QStringLiteral("odtwarzanie-nieudane-") + QString::number(c.undoFails));
        // The card goes with the navigator, so the pointer is cleared at once.
        navigator.reset();
        card = nullptr;
    }
}

TEST_F(BackupCardTest, ABackupRefusedAtItsCheckLeavesTheDatabaseOpen)
{
    // spoil changes the backup, or copies it elsewhere, and returns the folder to pick. Its second
    // argument is the live data directory, which one case needs. Lambdas without captures fit the
    // plain function pointer.
    struct Case {
        const char* what;
        QString (*spoil)(const QString& backup, const QString& support);
        const char* starts;
        const char* details = "";  // the engine's words, shown only below the message
    };
    const Case cases[] = {
        {"newer schema",
         [](const QString& backup, const QString&) {
             // The backup stays a working database and differs only in its version number, which
             // the message must name.
             test::execFile(backup + "/app.db", "PRAGMA user_version = 8");
             return backup;
         },
         "Ta kopia zapasowa pochodzi z nowszej wersji Welmora (schemat 8)"},
        {"not a database",
         [](const QString& backup, const QString&) {
             // 4096 letters x lack the header of an SQLite file, so the engine itself objects and
             // its words appear as details.
             QFile file(backup + "/app.db");
             EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(4096, 'x'));
             return backup;
         },
         "Plik bazy w kopii zapasowej jest uszkodzony i nie może zostać odtworzony (plik nie jest "
         "bazą danych programu). Spróbuj wskazać wcześniejszą kopię.",
         "file is not a database"},
        {"empty database",
         [](const QString& backup, const QString&) {
             // Truncated to 0 bytes. SQLite takes an empty file for a database without tables, so
             // there is no engine error, and the missing tables are what the card reports.
             QFile file(backup + "/app.db");
             EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             return backup;
         },
         "Plik bazy w kopii zapasowej jest uszkodzony i nie może zostać odtworzony (brak tabel "
         "programu)."},
        {"inside the live data",
         [](const QString& backup, const QString& support) {
             // A complete backup, marker included, but under the live photos, which the restore
             // would replace. The place alone must be the reason to refuse it.
             const QString inside = support + "/photos/kopia";
             QDir().mkpath(inside);
             QFile::copy(backup + "/app.db", inside + "/app.db");
             QFile::copy(backup + "/welmora-backup.txt", inside + "/welmora-backup.txt");
             return inside;
         },
         "Nie można odtworzyć danych z katalogu danych programu"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString backup = outsidePath(QStringLiteral("kopia-") + QString::fromLatin1(c.what));
        // Each case spoils a backup of its own. Making it also clears the error of the case
        // before, so the wait below cannot end on an old one.
        backupInto(backup);
        const QString folder = c.spoil(backup, dir.path());

        dialogs->folderAnswers.push_back(folder);
        click(QStringLiteral("restoreButton"));
        ASSERT_TRUE(waitUntil([this] { return !card->isBusy() && card->isError(); }));
        EXPECT_TRUE(card->message().startsWith(QString::fromUtf8(c.starts)))
            << card->message().toStdString();
        // The database was not closed, so the message must not ask for a restart.
        EXPECT_FALSE(card->message().contains(QStringLiteral("URUCHOM PONOWNIE")));
        const QString details = QString::fromUtf8(c.details);
        EXPECT_EQ(card->details(), details);
        auto* detailsLabel = find<QLabel>(QStringLiteral("backupMessageDetails"));
        // The label for the engine's words shows only when there are some, and they stay out of
        // the message itself.
        EXPECT_EQ(detailsLabel->isVisible(), !details.isEmpty());
        if (!details.isEmpty()) {
            EXPECT_FALSE(card->message().contains(details));
            EXPECT_TRUE(detailsLabel->text().contains(details));
        }
        EXPECT_EQ(navigator->depth(), 0);  // nothing to confirm
        EXPECT_FALSE(db->isClosed());
        EXPECT_TRUE(find<QPushButton>(QStringLiteral("backupButton"))->isEnabled());
        EXPECT_TRUE(find<QPushButton>(QStringLiteral("restoreButton"))->isEnabled());
        shot(QStringLiteral("kopia-odrzucona-") + QString::fromLatin1(c.what).replace(' ', '-'));
    }
    // The program goes on: a backup right after it works.
    EXPECT_TRUE(backupInto(outsidePath(QStringLiteral("kopia-potem")))
                    .startsWith(QStringLiteral("Kopia zapasowa gotowa")));
}

TEST_F(BackupCardTest, RendersMessagesAndDialogsWithoutClippedTexts)
{
    putLiveFiles(22);
    open();
    const QString folder = outsidePath(QStringLiteral("kopia"));
    backupInto(folder);
    test::expectNothingClipped(card);
    shot(QStringLiteral("kopia-gotowa"));

    // A folder without a marker: picking it puts the card into its error state without a dialog.
    const QString empty = outsidePath(QStringLiteral("pusty"));
    QDir().mkpath(empty);
    dialogs->folderAnswers.push_back(empty);
    click(QStringLiteral("restoreButton"));
    ASSERT_TRUE(waitUntil([this] { return card->isError(); }));
    test::expectNothingClipped(card);
    shot(QStringLiteral("kopia-blad"));

    startRestore(folder);
    // Typed here and not through confirmRestore(), so that the dialog can be checked with its
    // button enabled before the click takes it away.
    find<QLineEdit>(QStringLiteral("restoreConfirmEdit"))->setText(QStringLiteral("ODTWÓRZ"));
    test::expectNothingClipped(find<QWidget>(QStringLiteral("restoreConfirmDialog")));
    shot(QStringLiteral("dialog-odtworz"));
    click(QStringLiteral("restoreConfirm"));
    ASSERT_TRUE(waitUntil(
        [this] { return navigator->findChild<settings::RestoreFinishedDialog*>() != nullptr; }));
    test::expectNothingClipped(find<QWidget>(QStringLiteral("restoreFinishedDialog")));
    shot(QStringLiteral("dialog-odtworzono"));
}

}  // namespace

TEST_F(BackupCardTest, TheKeyboardAloneWritesABackupAndRestoresOnceTheWordIsTyped)
{
    putLiveFiles(2);
    open();
    const QString folder = outsidePath(QStringLiteral("kopia"));
    dialogs->folderAnswers.push_back(folder);
    // Tab to the backup button and press it with Space, as Qt's buttons take it.
    for (int i = 0; i < 10 && QApplication::focusWidget() != find<QWidget>("backupButton"); ++i) {
        // When nothing has the focus yet, the first Tab goes to the card. The loop gives up after
        // 10 presses, and the ASSERT after it then reports that the button is out of reach.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : card, Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), find<QWidget>("backupButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([this] { return !card->isBusy() && !card->message().isEmpty(); }));
    EXPECT_TRUE(card->message().startsWith(QStringLiteral("Kopia zapasowa gotowa")))
        << card->message().toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("app.db"))));
    // The buttons were off while the backup ran; the focus is back on the one pressed.
    EXPECT_EQ(QApplication::focusWidget(), find<QWidget>("backupButton"));
    shot(QStringLiteral("backup-focus-after-backup"));

    // Tab on to "Odtwórz".
    for (int i = 0; i < 10 && QApplication::focusWidget() != find<QWidget>("restoreButton"); ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : card, Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), find<QWidget>("restoreButton"));
    // The first pick used up its answer, so the same folder is queued again for the restore.
    dialogs->folderAnswers.push_back(folder);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 1; }));
    auto* field = find<QLineEdit>(QStringLiteral("restoreConfirmEdit"));
    // The dialog opens in its field, whose hint is not the word: empty, it must not look filled.
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_FALSE(field->placeholderText().isEmpty());
    // A hint that looked like the word could be read as text already typed, so it may neither
    // match nor contain it.
    EXPECT_FALSE(settings::RestoreConfirmDialog::matchesConfirmation(field->placeholderText()));
    EXPECT_FALSE(field->placeholderText().contains(QStringLiteral("ODTWÓRZ"), Qt::CaseInsensitive));
    shot(QStringLiteral("restore-confirm-empty"));

    // Typed key by key, the accented letter too (QTest's own typing knows ASCII only).
    const auto type = [field](const QString& text) {
        for (const QChar ch : text) {
            // The character travels as the event's text, with no key code of its own. sendEvent()
            // returns after the field has handled it, so events on the stack are enough.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
            QApplication::sendEvent(field, &release);
        }
    };
    // Enter does nothing until the word is there.
    for (const char* typed : {"", "odtwó", "r"}) {
        // The pieces add up: the field holds nothing, then "odtwó", then "odtwór", and Enter is
        // tried at each stage. The "z" after the loop completes the word.
        type(QString::fromUtf8(typed));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::qWait(20);  // nor does it start the restore later
        EXPECT_EQ(navigator->depth(), 1) << typed;
        EXPECT_FALSE(db->isClosed()) << typed;
    }
    type(QStringLiteral("z"));
    // The Enter key of the number pad, while the loop pressed Return, so both keys are covered.
    // This time the word is complete and the restore runs without the mouse.
    QTest::keyClick(field, Qt::Key_Enter);
    ASSERT_TRUE(waitUntil(
        [this] { return navigator->findChild<settings::RestoreFinishedDialog*>() != nullptr; }));
    EXPECT_TRUE(db->isClosed());
    EXPECT_TRUE(QFileInfo::exists(live(QStringLiteral("restore-pending.txt"))));
}
