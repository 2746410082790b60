/*
 * Drives the photo step of a protocol draft through its widgets, with scripted answers in place of
 * the file picker, and checks the outcome in the step, in the stored rows and in the photo folders
 * on disk. The fixture makes a client, a vehicle and a draft. A test prepares its files and rows,
 * opens the step, clicks, and waits for the asynchronous import, load or deletion to end before it
 * compares. Other tests check how file content is recognised, how file names and messages are
 * formed, how integrity is reported, and how handover and return photos are laid side by side.
 */
#include "protocols/core/PhotoFileCheck.h"
#include "protocols/core/PhotoIntegrityCheck.h"
#include "protocols/ui/PhotoComparison.h"
#include "protocols/ui/PhotoImportDialogs.h"
#include "protocols/ui/PhotoPicture.h"
#include "protocols/ui/PhotoStep.h"
#include "protocols/ui/PhotoTile.h"
#include "store/files/ProtocolFileStore.h"
#include "support/FakeSeams.h"
#include "support/PageFixture.h"
#include "support/RealPhoto.h"
#include "support/TestPictures.h"
#include "views/widgets/StatusPill.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace welmora;
using namespace welmora::protocols;
using store::Photo;
using store::PhotoAngle;

namespace {

// Holds one issue draft and the step opened on it. Building the fixture shows no step yet, so a
// test can first store photos or change files and call open() afterwards.
class PhotoStepTest : public test::PageFixture {
protected:
    PhotoStepTest()
    {
        // The client and the vehicle come first because the draft is created from their ids.
        const store::Client client =
            test::await(services->clients.create(QStringLiteral("Anna Nowak")));
        const store::Vehicle vehicle =
            test::await(services->vehicles.create(QStringLiteral("WX 12345")));
        draft = test::await(services->protocols.createIssueDraft(client.id(), vehicle.id()));
    }

    // A sharp picture (a checker of coloured squares) or a flat, blurry one.
    QString picture(const QString& name, bool sharp = true)
    {
        // No format is passed to save(), so QImage takes it from the file extension, whose letter
        // case does not matter: "C.PNG" is written as a PNG too.
        const QString path = outsidePath(name);
        EXPECT_TRUE(test::testPicture(sharp).save(path));
        return path;
    }

    // Rows and files that the first load is to find must exist before this call. The optional
    // arguments turn the step into that of a return, with the handover's photos and a heading for
    // them.
    void open(std::vector<Photo> issuePhotos = {}, std::optional<QString> heading = std::nullopt)
    {
        step = host(
            new PhotoStep(*services, PhotoStepInputs{draft.id(), std::move(issuePhotos), heading}));
        QTRY_VERIFY(!step->isLoading());
        // Widgets made by the first render are shown by the next turn of the event loop.
        QTRY_VERIFY(find(QStringLiteral("addDetailPhoto"))->isVisible());
    }

    // Reads the rows from the repository and not from the step, so a test can tell a stored photo
    // from one that is merely listed on screen.
    std::vector<Photo> stored() { return test::await(services->photos.getForProtocol(draft.id())); }

    // Gives the bare names of the files anywhere below the photos folder. Comparing their count
    // with that of the rows reveals a copy left behind by a skipped, refused or cancelled import.
    QStringList filesInProtocolFolders() const
    {
        QStringList files;
        QDirIterator it(dir.dataDir().root() + QStringLiteral("/photos"), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << QFileInfo(it.next()).fileName();
        }
        return files;
    }

    // Returns null both when the angle has no slot and when its slot holds no empty tile, so a
    // null result also tells that a shot has been filled.
    QAbstractButton* emptySlot(PhotoAngle angle)
    {
        auto* slot =
            navigator->findChild<QWidget*>(QStringLiteral("angleSlot_") + store::enumName(angle));
        return slot ? slot->findChild<QAbstractButton*>(QStringLiteral("emptyShotTile")) : nullptr;
    }

    // Reads the label at once without waiting. Where a label appears only after asynchronous work,
    // the test waits for it first.
    QString text(const QString& name) { return find<QLabel>(name)->text(); }

    store::Protocol draft;
    // Null until open() has run.
    PhotoStep* step = nullptr;
};

}  // namespace

TEST_F(PhotoStepTest, ANewDraftShowsTenEmptyShotsAndNoExtras)
{
    open();
    // Each recommended angle must have its own empty tile; the angle's name is printed on failure,
    // as the loop would otherwise hide which one is missing.
    for (PhotoAngle angle : kRecommendedAngles) {
        EXPECT_TRUE(emptySlot(angle)) << store::enumName(angle).toStdString();
    }
    EXPECT_EQ(text(QStringLiteral("shotProgressText")),
              QStringLiteral("Zrobione 0 z 10 zalecanych ujęć"));
    EXPECT_FALSE(navigator->findChild<views::StatusPill*>(QStringLiteral("extraPhotosPill")));
    EXPECT_FALSE(navigator->findChild<QWidget*>(QStringLiteral("comparisonHeading")));
}

// The blurry file stands between two sharp ones, so the import has to stop for a question, drop
// that file and still go on to the third. Rows, files and the busy signal are then checked
// together.
TEST_F(PhotoStepTest, ThreeFilesWithTheSecondBlurrySkippedAddTwoAndLeaveNoStrayCopy)
{
    open();
    QSignalSpy busy(step, &PhotoStep::busyChanged);
    // The answer is queued before the click, because the click is what makes the step ask the
    // picker.
    dialogs->filesAnswers.push_back(
        QStringList{picture("a.png"), picture("b.png", false), picture("C.PNG")});
    QTest::mouseClick(emptySlot(PhotoAngle::front), Qt::LeftButton);
    QTRY_VERIFY(navigator->findChild<QLabel*>(QStringLiteral("importWarningText")));
    EXPECT_EQ(text(QStringLiteral("importWarningText")), importWarningText(3));
    EXPECT_TRUE(
        importWarningText(3).startsWith(QStringLiteral("Wybrane 3 pliki NIE pochodzą z aparatu")));
    EXPECT_EQ(dialogs->calls.last().detail,
              QStringLiteral("Zdjęcia (*.jpg *.jpeg *.png *.heic *.webp)"));
    click(QStringLiteral("importConfirm"));

    // The question comes after the import was confirmed. Its text names the file it is about, here
    // the second of the three.
    QTRY_VERIFY(navigator->findChild<QLabel*>(QStringLiteral("blurryPhotoText")));
    EXPECT_EQ(text(QStringLiteral("blurryPhotoText")),
              QStringLiteral("\"b.png") +
                  QStringLiteral("\" może być trudne do odczytania na wydruku, jeśli dojdzie do "
                                 "sporu o stan pojazdu."));
    // Waiting for the answer is part of the import, so the step stays busy while the question is
    // shown.
    EXPECT_TRUE(step->isBusy());
    shot(QStringLiteral("photo-step-blurry-question"));
    click(QStringLiteral("blurrySkip"));

    QTRY_COMPARE(step->photos().size(), 2u);
    EXPECT_FALSE(step->isBusy());
    EXPECT_FALSE(step->error());
    const std::vector<Photo> photos = stored();
    // The assertion stops the test here on a wrong count, since the code below indexes the second
    // photo.
    ASSERT_EQ(photos.size(), 2u);
    for (const Photo& photo : photos) {
        EXPECT_EQ(photo.angle(), PhotoAngle::front);
        EXPECT_EQ(photo.source(), store::PhotoSource::imported);
        EXPECT_TRUE(QFileInfo::exists(photo.filePath()));
    }
    // The capitals of the extension are lowered; the skipped copy is gone.
    EXPECT_TRUE(photos[1].filePath().endsWith(QStringLiteral(".png")));
    // Three files were chosen and one was skipped, so two copies remain.
    EXPECT_EQ(filesInProtocolFolders().size(), 2);
    // One change to busy and one back to idle for the whole import, not a pair for each file.
    EXPECT_EQ(busy.count(), 2);
    // Both photos went to the front shot, and a shot counts once however many photos it has: 2
    // photos give 1 of 10 shots, and the second one appears as "+1".
    EXPECT_EQ(text(QStringLiteral("shotProgressText")),
              QStringLiteral("Zrobione 1 z 10 zalecanych ujęć"));
    EXPECT_EQ(text(QStringLiteral("morePhotos")), QStringLiteral("+1 więcej"));
    EXPECT_EQ(find<views::StatusPill>(QStringLiteral("extraPhotosPill"))->text(),
              QStringLiteral("+1 dodatkowe"));
}

TEST_F(PhotoStepTest, AnEmptyFileAndATextFileAreRefusedByNameAndThePhotoIsKept)
{
    open();
    const QString empty = outsidePath(QStringLiteral("pusty.jpg"));
    const QString notes = outsidePath(QStringLiteral("notatka.jpg"));
    const QString photo = outsidePath(QStringLiteral("przod.jpg"));
    // Opening for writing creates the file; the temporary QFile closes it at once and leaves 0
    // bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    {
        // The block ends the life of the QFile, which flushes and closes it before the import
        // reads the text.
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Klient prosi o fakturę na firmę.\n");
    }
    ASSERT_TRUE(test::writePhonePhoto(photo));
    // The good photo lies between the two bad files, so the test also shows that a refusal does
    // not end the import and that the refusals are listed in the order of the choice.
    dialogs->filesAnswers.push_back(QStringList{empty, photo, notes});
    QTest::mouseClick(emptySlot(PhotoAngle::front), Qt::LeftButton);
    QTRY_VERIFY(navigator->findChild<QPushButton*>(QStringLiteral("importConfirm")));
    click(QStringLiteral("importConfirm"));

    // Both conditions are needed: the photo may be listed while the third file is still being
    // judged, and the error text is complete only when the step is no longer busy.
    QTRY_VERIFY_WITH_TIMEOUT(!step->isBusy() && step->photos().size() == 1u, 20000);
    ASSERT_TRUE(step->error());
    EXPECT_EQ(*step->error(),
              QStringLiteral("Plik \"pusty.jpg\" nie jest zdjęciem: jest pusty (0 bajtów), więc "
                             "nie został dodany.\n"
                             "Plik \"notatka.jpg\" nie jest zdjęciem: nie zawiera obrazu w żadnym "
                             "znanym formacie, więc nie został dodany.\n"
                             "Odrzucono 2 pliki z 3 wybranych."));
    // The step's error value and the label are checked separately, as the label appears with a
    // later render.
    QTRY_VERIFY(find<QLabel>(QStringLiteral("photoStepError")));
    EXPECT_EQ(text(QStringLiteral("photoStepError")), *step->error());
    // Only the photo has a row and a copy; the refused copies are gone.
    const std::vector<Photo> photos = stored();
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].angle(), PhotoAngle::front);
    EXPECT_EQ(filesInProtocolFolders().size(), 1);
    shot(QStringLiteral("photo-step-refused-files"));
}

// Judges the same content twice, once from bytes in memory and once from a file, and expects equal
// answers. The last lines check how the messages about refused files are put together.
TEST(PhotoFileCheck, TheContentDecidesWhetherAFileIsAPhoto)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A buffer has no file name to take the format from, so it is named here.
        test::testPicture(true).save(&buffer, "PNG");
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        test::testPicture(true).save(&buffer, "JPEG");
    }
    // The table goes from no bytes at all through whole pictures to damaged ones. The line between
    // photo and no photo is whether a size can be read: half a JPEG still has its frame header,
    // while its first 200 bytes do not reach it.
    const struct {
        const char* name;
        QByteArray bytes;
        PhotoFileKind kind;
    } cases[] = {
        {"nothing", QByteArray(), PhotoFileKind::empty},
        {"text", QByteArray("to nie jest zdjęcie"), PhotoFileKind::notImage},
        {"png", png, PhotoFileKind::photo},
        {"jpeg", jpeg, PhotoFileKind::photo},
        // A damaged photo is still a photo: it is added and printed as damaged.
        {"jpeg cut short", jpeg.left(jpeg.size() / 2), PhotoFileKind::photo},
        // Recognised by its signature, but no reader can tell its size: it
        // could be neither judged nor shown small, so it is no photo.
        {"png signature only", png.left(8), PhotoFileKind::notImage},
        {"png with a broken header", png.left(12) + QByteArray(40, '\xff'),
         PhotoFileKind::notImage},
        {"jpeg cut before its frame", jpeg.left(200), PhotoFileKind::notImage},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(photoFileKind(c.bytes), c.kind) << c.name;
        // The same judged from a file, of which only the header is read.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".jpg"));
        // Every case is stored under a .jpg name, the PNG and the plain text included, so an
        // answer taken from the extension would fail here.
        test::writeFileBytes(path, c.bytes);
        EXPECT_EQ(photoFileKindOfFile(path), c.kind) << c.name << " (file)";
    }
    // With no refusals and no other error there is no text at all, not an empty one.
    EXPECT_EQ(importErrorText({}, 3, std::nullopt), std::nullopt);
    // The refusals come first, then the line that counts them, then the other error. The noun
    // follows the Polish plural: 1 plik, 2 pliki, 5 plików.
    EXPECT_EQ(importErrorText({QStringLiteral("A.")}, 1, QStringLiteral("B.")),
              QStringLiteral("A.\nOdrzucono 1 plik z 1 wybranego.\nB."));
    const QStringList five(5, QStringLiteral("X."));
    EXPECT_TRUE(
        importErrorText(five, 7, std::nullopt)->endsWith("Odrzucono 5 plików z 7 wybranych."));
}

// Cancels at both points where a person can turn back, first in the picker and then at the
// warning, and expects neither a row nor a copied file.
TEST_F(PhotoStepTest, CancellingTheWarningOrThePickerAddsNothing)
{
    open();
    QTest::mouseClick(emptySlot(PhotoAngle::rear), Qt::LeftButton);  // picker cancelled
    QTRY_VERIFY(!step->isBusy());                                    // the cancelled pick is over
    // The answer is queued only after the first pick has ended, so that the first click finds no
    // files and the second one does.
    dialogs->filesAnswers.push_back(QStringList{picture("a.png")});
    QTest::mouseClick(emptySlot(PhotoAngle::rear), Qt::LeftButton);
    QTRY_VERIFY(navigator->findChild<QLabel*>(QStringLiteral("importWarningText")));
    EXPECT_EQ(text(QStringLiteral("importWarningText")), importWarningText(1));
    click(QStringLiteral("importCancel"));
    QTest::qWait(50);  // a cancelled import writes nothing later either
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(filesInProtocolFolders().isEmpty());
}

// The missing file is chosen first, so an import that ended at its first error would add nothing
// and the wait for one photo would fail.
TEST_F(PhotoStepTest, AFileThatCannotBeCopiedIsReportedAndTheOthersGoOn)
{
    open();
    // outsidePath() gives just a path; no file is written there for "gone.jpg", and so copying it
    // fails.
    dialogs->filesAnswers.push_back(QStringList{outsidePath("gone.jpg"), picture("ok.png")});
    click(QStringLiteral("addDetailPhoto"));
    QTRY_VERIFY(navigator->findChild<QPushButton*>(QStringLiteral("importConfirm")));
    click(QStringLiteral("importConfirm"));
    QTRY_COMPARE(step->photos().size(), 1u);
    ASSERT_TRUE(step->error());
    EXPECT_EQ(
        *step->error(),
        QStringLiteral("Nie udało się dodać zdjęcia \"gone.jpg") +
            QStringLiteral(
                "\". Sprawdź, czy plik nie jest uszkodzony i czy na dysku jest wolne miejsce."));
    // The button below the shots belongs to no recommended angle, and its photos are stored as
    // other.
    EXPECT_EQ(stored().at(0).angle(), PhotoAngle::other);
    shot(QStringLiteral("photo-step-with-error"));
}

TEST_F(PhotoStepTest, DeletingRemovesTheRowAndThenTheFileAlsoWhenTheFileIsGone)
{
    // The files are copied into the draft's own folder by the file store, as an import does, and
    // then get their rows. That leaves the step with stored photos to load.
    const QString a = test::await(store::ProtocolFileStore(dir.dataDir())
                                      .copyPhoto(draft.id(), picture("a.png"), clock->now()));
    const QString b = test::await(store::ProtocolFileStore(dir.dataDir())
                                      .copyPhoto(draft.id(), picture("b.png"), clock->now()));
    test::await(services->photos.addPhoto(PhotoAngle::left, a, draft.id()));
    test::await(services->photos.addPhoto(PhotoAngle::other, b, draft.id()));
    // The row of b stays while its file goes, before the step is opened: its tile has to show the
    // file as missing.
    QFile::remove(b);
    open();
    QTRY_COMPARE(step->photos().size(), 2u);
    QList<PhotoTile*> tiles = navigator->findChildren<PhotoTile*>();
    ASSERT_EQ(tiles.size(), 2);
    for (PhotoTile* tile : tiles) {
        // Pictures load after the tiles appear, so each tile is given time to settle on one of the
        // two outcomes before they are told apart.
        QTRY_VERIFY(tile->picture()->hasPicture() || tile->picture()->isMissing());
        EXPECT_EQ(tile->picture()->isMissing(), tile->photo().filePath() == b);
    }
    shot(QStringLiteral("photo-step-with-photos"));

    // The tile is found by its path, so the test does not depend on the order in which tiles are
    // laid out.
    for (PhotoTile* tile : tiles) {
        if (tile->photo().filePath() == a) {
            QTest::mouseClick(tile->deleteButton(), Qt::LeftButton);
        }
    }
    QTRY_COMPARE(step->photos().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(a));
    // The step's list shrinks before the old tile widget is necessarily gone. Without this wait
    // the next click could hit the tile of the deleted photo.
    QTRY_VERIFY(navigator->findChildren<PhotoTile*>().size() == 1);
    // The remaining tile is that of b, whose file no longer exists. Its row must still go, and the
    // absent file must not be reported as an error.
    QTest::mouseClick(navigator->findChildren<PhotoTile*>().at(0)->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(step->photos().empty());
    EXPECT_FALSE(step->error());
    EXPECT_TRUE(stored().empty());
}

namespace {

// Where each angle's slot and the row below the slots stand in the window;
// a rebuilt step's old widgets may still wait for their deletion.
std::vector<QPoint> slotPlaces(QWidget* window)
{
    // One point for each recommended angle in their fixed order, then one for the button below.
    // Two results can therefore be compared as a whole.
    std::vector<QPoint> places;
    // Several widgets may share a name for a while, so the first visible one is taken and not
    // simply the first one found.
    auto visible = [window](const QString& name) -> QWidget* {
        for (QWidget* w : window->findChildren<QWidget*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    };
    for (PhotoAngle angle : kRecommendedAngles) {
        QWidget* slot = visible(QStringLiteral("angleSlot_") + store::enumName(angle));
        // The top left corner in window coordinates. A slot that is not visible gives (-1, -1), so
        // its disappearance shows up as a move too.
        places.push_back(slot ? slot->mapTo(window, QPoint()) : QPoint(-1, -1));
    }
    QWidget* below = visible(QStringLiteral("addDetailPhoto"));
    places.push_back(below ? below->mapTo(window, QPoint()) : QPoint(-1, -1));
    return places;
}

}  // namespace

// A photo arriving in a slot, and a second one in the same slot, move no row
// of the shots and nothing under them, however the slots wrap.
TEST_F(PhotoStepTest, APhotoInASlotMovesNoRow)
{
    // The cases run on one step and build on each other: photos stay from case to case, and the
    // third case relies on the first having filled the front slot.
    open();
    struct Case {
        QSize window;
        PhotoAngle angle;
    };
    const Case cases[] = {
        {{1100, 680}, PhotoAngle::front},     // the first photo of a slot
        {{1920, 1080}, PhotoAngle::rear},     // another slot, another wrap
        {{1920, 1080}, PhotoAngle::front},    // the second photo: "+1 więcej"
        {{1280, 800}, PhotoAngle::odometer},  // the last slot of the last row
    };
    // The number of photos stored so far. It numbers the source files from phone-0.jpg and, once
    // raised, is the count the step has to reach.
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(store::enumName(c.angle).toStdString() + " at " +
                     std::to_string(c.window.width()));
        navigator->resize(c.window);
        // The resize leaves posted layout events behind; the places are measured only after these
        // are delivered, or they would be those of the former size.
        test::deliverPosted();
        const std::vector<QPoint> before = slotPlaces(navigator.get());
        const QString path = outsidePath(QStringLiteral("phone-%1.jpg").arg(count));
        ASSERT_TRUE(test::copyPhonePhoto(path));
        dialogs->filesAnswers.push_back(QStringList{path});
        auto* slot =
            navigator->findChild<QWidget*>(QStringLiteral("angleSlot_") + store::enumName(c.angle));
        ASSERT_TRUE(slot);
        // A slot that already has a photo offers no empty tile to click, so there the import is
        // started directly on the step.
        if (auto* empty = emptySlot(c.angle)) {
            QTest::mouseClick(empty, Qt::LeftButton);
        } else {
            step->importPhotos(c.angle);
        }
        QTRY_VERIFY(navigator->findChild<QWidget*>(QStringLiteral("importConfirm")));
        click(QStringLiteral("importConfirm"));
        ++count;
        // The import either finishes or stops to ask about a blurry photo. Waiting for both lets
        // the test go on whichever way the picture is judged.
        QTRY_VERIFY_WITH_TIMEOUT(step->photos().size() == count ||
                                     navigator->findChild<QWidget*>(QStringLiteral("blurryAdd")),
                                 20000);
        if (step->photos().size() != count) {
            click(QStringLiteral("blurryAdd"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(step->photos().size(), count, 20000);
        // The places are compared only when the import has ended and the layout events are
        // delivered, as a row could still move until then.
        QTRY_VERIFY(!step->isBusy());
        test::deliverPosted();
        EXPECT_EQ(slotPlaces(navigator.get()), before);
    }
    shot(QStringLiteral("photo-step-filled-slots"));
}

TEST_F(PhotoStepTest, AReturnShowsTheHandoverPhotosBesideTheirShotsAndTheRestBelow)
{
    // The handover's photos stand in as rows of another draft.
    const store::Protocol other =
        test::await(services->protocols.createIssueDraft(draft.clientId(), draft.vehicleId()));
    // Two photos of the left side and one of no recommended angle: the first left photo can stand
    // beside its shot, the other two have no place there.
    std::vector<Photo> issuePhotos;
    for (auto [angle, name] :
         std::vector<std::pair<PhotoAngle, QString>>{{PhotoAngle::left, "l1.png"},
                                                     {PhotoAngle::left, "l2.png"},
                                                     {PhotoAngle::other, "d.png"}}) {
        const QString copy = test::await(store::ProtocolFileStore(dir.dataDir())
                                             .copyPhoto(other.id(), picture(name), clock->now()));
        issuePhotos.push_back(test::await(services->photos.addPhoto(angle, copy, other.id())));
    }
    // The heading is passed in ordinary letters and shown in capitals, as the check below expects.
    open(issuePhotos, QStringLiteral("Stan przy wydaniu"));
    auto* leftSlot = find(QStringLiteral("angleSlot_left"));
    EXPECT_TRUE(leftSlot->findChild<QWidget*>(QStringLiteral("issuePhotoThumb")));
    EXPECT_FALSE(find(QStringLiteral("angleSlot_front"))
                     ->findChild<QWidget*>(QStringLiteral("issuePhotoThumb")));
    EXPECT_EQ(navigator->findChildren<QWidget*>(QStringLiteral("issuePhotoThumb")).size(), 1);
    EXPECT_EQ(find(QStringLiteral("comparisonHeading"))
                  ->findChild<QLabel*>(QStringLiteral("sectionTitleText"))
                  ->text(),
              QStringLiteral("STAN PRZY WYDANIU"));
    QList<PhotoTile*> listed =
        navigator->findChildren<PhotoTile*>(QStringLiteral("issueComparisonTile"));
    ASSERT_EQ(listed.size(), 2);
    // Index 0, the first left photo, is the thumbnail in the slot. The list below begins with the
    // second left photo and ends with the other one.
    EXPECT_EQ(listed[0]->photo().id(), issuePhotos[1].id());
    EXPECT_EQ(listed[1]->photo().id(), issuePhotos[2].id());
    // Photos of the handover are shown for comparison and cannot be deleted from the return.
    EXPECT_EQ(listed[0]->deleteButton(), nullptr);
    shot(QStringLiteral("photo-step-return"));
}

TEST_F(PhotoStepTest, IntegrityReportsOkChangedAndMissingFiles)
{
    std::vector<Photo> photos;
    for (const char* name : {"ok.png", "changed.png", "missing.png"}) {
        const QString copy = test::await(store::ProtocolFileStore(dir.dataDir())
                                             .copyPhoto(draft.id(), picture(name), clock->now()));
        photos.push_back(
            test::await(services->photos.addPhoto(PhotoAngle::front, copy, draft.id())));
    }
    // The rows were added while all three files were whole. Changing one file and removing another
    // afterwards is what separates the three results.
    test::writeFileBytes(photos[1].filePath(), "replaced");
    QFile::remove(photos[2].filePath());
    const auto report = test::await(checkPhotoIntegrity(photos, dir.dataDir()));
    // The report is keyed by photo id, so the results do not depend on the order of the photos.
    EXPECT_EQ(report.at(photos[0].id()), store::PhotoIntegrity::ok);
    EXPECT_EQ(report.at(photos[1].id()), store::PhotoIntegrity::changed);
    EXPECT_EQ(report.at(photos[2].id()), store::PhotoIntegrity::missing);
}

TEST_F(PhotoStepTest, TheComparisonListsAnglesIssueFirstAndSaysWhatIsMissing)
{
    const store::Protocol other =
        test::await(services->protocols.createIssueDraft(draft.clientId(), draft.vehicleId()));
    auto add = [this](const store::Protocol& p, PhotoAngle angle, const QString& name) {
        const QString copy = test::await(
            store::ProtocolFileStore(dir.dataDir()).copyPhoto(p.id(), picture(name), clock->now()));
        return test::await(services->photos.addPhoto(angle, copy, p.id()));
    };
    // The rear photo is listed before the front one, and the rows must keep that order. Elements
    // in braces are evaluated from left to right, so the rows are also stored in it.
    const std::vector<Photo> issue{add(other, PhotoAngle::rear, "r.png"),
                                   add(other, PhotoAngle::front, "f.png")};
    const std::vector<Photo> back{add(draft, PhotoAngle::front, "f2.png"),
                                  add(draft, PhotoAngle::interior, "i.png")};
    auto* comparison = host(new PhotoComparison(issue, back, *services));
    // The two angles of the handover come first, then the interior, which only the return has. The
    // front is in both lists and gives one row.
    EXPECT_EQ(comparison->rowLabels(), QStringList({"Tył", "Przód", "Wnętrze"}));
    QStringList missing;
    for (QLabel* label : comparison->findChildren<QLabel*>(QStringLiteral("comparisonMissing"))) {
        missing << label->text();
    }
    // The rear lacks its return photo and the interior its handover photo, hence one message of
    // each kind. The front has both and gives none.
    EXPECT_EQ(missing,
              QStringList({"Nie sfotografowano przy zwrocie", "Nie sfotografowano przy wydaniu"}));
    shot(QStringLiteral("photo-comparison"));
}

TEST(PhotoImportNames, TheFileNameIsThePartAfterTheLastSeparatorOfEitherKind)
{
    // Both separators count on every platform, also mixed in one path: in "D:\mixed/folder\x.heic"
    // the last one is a backslash. A path that ends in a separator has an empty file name.
    const std::vector<std::pair<QString, QString>> table{
        {"C:\\Zdjęcia\\auto\\przód.JPG", "przód.JPG"},
        {"C:/Users/anna/Pictures/tył.png", "tył.png"},
        {"/home/anna/zdjęcia/bok.jpg", "bok.jpg"},
        {"D:\\mixed/folder\\x.heic", "x.heic"},
        {"bez-folderu.webp", "bez-folderu.webp"},
        {"C:\\folder\\", ""},
    };
    for (const auto& [path, name] : table) {
        EXPECT_EQ(chosenFileName(path), name) << path.toStdString();
    }
    // The message takes the whole path and shows just the file name.
    EXPECT_EQ(blurryPhotoMessage(QStringLiteral("C:/x/a.jpg")),
              QStringLiteral(
                  "\"a.jpg\" może być trudne do odczytania na wydruku, jeśli dojdzie do sporu o "
                  "stan pojazdu."));
}
