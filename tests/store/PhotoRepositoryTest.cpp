/*
 * Tests how photos are added, listed, counted and deleted, against a real database, a clock set by
 * the test and real files. Adding takes a path to a file already on disk, hashes it and stores a
 * row; a closed or unknown protocol, a vanished file or a path outside the data directory must
 * leave the table unchanged. The tests build the fixture themselves, so a table of cases can start
 * afresh for each one. Counts from watchCount arrive through the event loop, hence the waits
 * before they are compared.
 */
#include "store/repositories/PhotoRepository.h"
#include "store/records/StoreErrors.h"
#include "support/Printers.h"
#include "support/RepositoryFixture.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace welmora::store;
using welmora::test::await;
using welmora::test::refusalOf;
using welmora::test::RepositoryFixture;
using welmora::test::waitUntil;

namespace {

// The repository shares the fixture's database, clock and folder, so moving the clock moves the
// times it stores. Draft p1 exists from the start.
struct PhotoFixture : RepositoryFixture {
    PhotoRepository photos{db, clock, dir.dataDir()};

    PhotoFixture() { addDraft("p1"); }

    // A file in the protocol's folder with this content.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        // The folder lies under the data directory, which addPhoto requires. mkpath also succeeds
        // when the folder is already there, so several files can be written in one test.
        const QString folder = dir.filePath("photos/2026/p1");
        QDir().mkpath(folder);
        const QString path = folder + "/" + name;
        QFile file(path);
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one. The file is closed when the function ends, so
        // the content is on disk before the caller uses the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
};

}  // namespace

TEST(PhotoRepository, AddPhotoStoresThePathUnchangedWithTheFilesSha256)
{
    PhotoFixture f;
    // 18 bytes repeated 100,000 times make 1,800,000 bytes, so a hash over just the first piece of
    // the file would not match. The content is no image, which shows that adding does not depend
    // on decoding it.
    const QByteArray content = QByteArray("not really a jpeg ").repeated(100000);
    const QString path = f.writeFile("a.jpg", content);
    const Photo photo = await(f.photos.addPhoto(PhotoAngle::frontLeft, path, "p1"));

    EXPECT_EQ(photo.filePath(), path);
    EXPECT_EQ(
        photo.sha256Hash(),
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(photo.angle(), PhotoAngle::frontLeft);
    EXPECT_EQ(photo.source(), PhotoSource::imported);
    EXPECT_EQ(photo.originalExifTimestamp(), std::nullopt);
    EXPECT_EQ(photo.thumbnailPath(), std::nullopt);
    EXPECT_EQ(photo.appTimestamp(), f.storedNow());
    EXPECT_EQ(photo.createdAt(), f.storedNow());
    EXPECT_EQ(photo.protocolId(), "p1");
    EXPECT_EQ(photo.version(), 1);
}

TEST(PhotoRepository, AddPhotoRefusesBeforeWritingAnything)
{
    struct Case {
        const char* name;
        QString protocolId;
        bool fileVanished;
        QString expected;  // with %1 for the file's path
    };
    // The second and third case also lack the file, yet expect the message about the protocol: the
    // protocol is checked before the file. The last one shows that an existing file does not help
    // a closed protocol.
    const Case cases[] = {
        {"vanished file", "p1", true, "Plik zdjęcia nie istnieje: %1"},
        {"unknown protocol first", "nope", true, "Protokół nope nie istnieje."},
        {"closed protocol first", "p2", true, "Nie można dodać zdjęcia do zamkniętego protokołu."},
        {"closed protocol with a file", "p2", false,
         "Nie można dodać zdjęcia do zamkniętego protokołu."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFixture f;
        f.addProtocol("p2", "c1", "v1", ProtocolStatus::finalized);
        // Written first and then removed, so that the path itself is a proper one and only the
        // file is absent.
        const QString path = f.writeFile("gone.jpg", "x");
        if (c.fileVanished) {
            ASSERT_TRUE(QFile::remove(path));
        }
        // The path is filled in only where the text has a %1, since QString::arg prints a warning
        // when there is no place for its argument.
        EXPECT_EQ(refusalOf(f.photos.addPhoto(PhotoAngle::front, path, c.protocolId)),
                  c.expected.contains("%1") ? c.expected.arg(path) : c.expected);
        EXPECT_EQ(f.count("photos"), 0);
    }
}

TEST(PhotoRepository, AProtocolClosedWhileThePhotoIsHashedGetsNoPhoto)
{
    // The file has 8 << 20 = 8,388,608 bytes, to give the closing time to land during the hashing.
    PhotoFixture f;
    const QString path = f.writeFile("big.jpg", QByteArray(8 << 20, 'x'));
    // The protocol is read as a draft first; the closing is queued right behind
    // that read and lands while the file is being hashed.
    QCoro::Task<Photo> adding = f.photos.addPhoto(PhotoAngle::front, path, "p1");
    // A QCoro::Task starts running when it is created and not when it is awaited, so addPhoto is
    // already under way at this point.
    f.finalize("p1");
    // The first look saw a draft, so this refusal can only come from a second look at the protocol
    // after that. Without it a closed protocol would gain a photo.
    EXPECT_EQ(refusalOf(std::move(adding)),
              QString("Nie można dodać zdjęcia do zamkniętego protokołu."));
    EXPECT_EQ(f.count("photos"), 0);
}

TEST(PhotoRepository, AFileOutsideTheSupportDirectoryIsNeverRecorded)
{
    // The file exists and p1 is a draft, so the place of the file is the only ground left for the
    // refusal.
    PhotoFixture f;
    QTemporaryDir elsewhere;
    const QString path = elsewhere.filePath("private.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // Closed before the call so that the content is written out and the file is complete.
    file.close();
    try {
        await(f.photos.addPhoto(PhotoAngle::front, path, "p1"));
        ADD_FAILURE() << "recorded a file outside the support directory";
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.argumentName(), "path");
    }
    EXPECT_EQ(f.count("photos"), 0);
}

TEST(PhotoRepository, DeletePhotoRemovesTheRowButNotTheFile)
{
    PhotoFixture f;
    // Declared after the fixture and so destroyed before it, which ends the watch while the
    // repository still exists.
    QObject owner;
    auto* count = f.photos.watchCount(&owner);
    ASSERT_TRUE(waitUntil([&] { return count->hasData(); }));
    EXPECT_EQ(count->value(), 0);

    const QString pathA = f.writeFile("a.jpg", "a");
    const QString pathB = f.writeFile("b.jpg", "b");
    const Photo a = await(f.photos.addPhoto(PhotoAngle::front, pathA, "p1"));
    const Photo b = await(f.photos.addPhoto(PhotoAngle::rear, pathB, "p1"));
    // The watched value follows the writes with a delay, so it is awaited and not read at once.
    ASSERT_TRUE(waitUntil([&] { return count->value() == 2; }));

    await(f.photos.deletePhoto(a.id()));
    ASSERT_TRUE(waitUntil([&] { return count->value() == 1; }));
    EXPECT_TRUE(QFile::exists(pathA));
    const auto listed = await(f.photos.getForProtocol("p1"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id(), b.id());

    // Deleting the same photo twice is an error and not a silent success. After the closing, b is
    // refused for a different reason, and its row stays.
    EXPECT_EQ(refusalOf(f.photos.deletePhoto(a.id())), QString("Zdjęcie nie istnieje."));
    f.finalize("p1");
    EXPECT_EQ(refusalOf(f.photos.deletePhoto(b.id())),
              QString("Nie można usunąć zdjęcia z zamkniętego protokołu."));
    EXPECT_EQ(f.count("photos"), 1);
}

TEST(PhotoRepository, ListKeepsTheOrderOfPhotosTakenWithinOneSecondAndLeavesOutDeletedRows)
{
    PhotoFixture f;
    QStringList added;
    // The names are out of alphabetical order on purpose: a list sorted by path would give 1, 2, 3
    // and fail. The clock is not moved between them, so time alone cannot decide their order
    // either.
    for (const char* name : {"3.jpg", "1.jpg", "2.jpg"}) {
        added << await(f.photos.addPhoto(PhotoAngle::other, f.writeFile(name, name), "p1")).id();
    }
    // Two minutes back, so the expected order becomes 0, 3, 1, 2: the time comes first, and the
    // order of adding decides only among equal times.
    f.clock.advanceSecs(-120);  // a later photo with an earlier time comes first
    const Photo earliest =
        await(f.photos.addPhoto(PhotoAngle::other, f.writeFile("0.jpg", "0"), "p1"));
    added.prepend(earliest.id());

    // A row that arrived marked deleted: counted, not listed.
    const DateTime t = f.clock.now();
    // Inserted directly, past the repository, because addPhoto would demand a file and offers no
    // way to mark the row deleted.
    await(
        insertRow(f.db, PhotosCompanion::insert("synced", t, t, "p1", "x.jpg", QString(64, 'a'), t)
                            .setIsDeleted(true)));

    QStringList listed;
    for (const Photo& p : await(f.photos.getForProtocol("p1"))) {
        listed << p.id();
    }
    EXPECT_EQ(listed, added);
    QObject owner;
    auto* count = f.photos.watchCount(&owner);
    ASSERT_TRUE(waitUntil([&] { return count->hasData(); }));
    // Four photos added above plus the row marked deleted make 5, while the list holds 4.
    EXPECT_EQ(count->value(), 5);
}
