/*
 * Replaces and removes a vehicle's photo with real files and a real database, then compares the
 * path in the vehicle's row, the names in its folder and the bytes on disk. Source files come from
 * a separate temporary directory, so what a test picks can't be confused with what was stored.
 * File errors are injected through the same object the store was built with, which lets a test
 * fail one chosen copy or rename.
 */
#include "fleet/core/VehiclePhotoStore.h"
#include "store/records/StoreErrors.h"
#include "store/repositories/VehicleRepository.h"
#include "support/FaultyFileOps.h"
#include "support/RepositoryFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace welmora::fleet;
using namespace welmora::store;
using welmora::test::await;
using welmora::test::FaultyFileOps;
using welmora::test::RepositoryFixture;

namespace {

// Members are initialised in the order they are declared, so `files` has to stay above `photos`,
// which is given it. The repository uses the base's database and clock, which exist by then.
struct PhotoFixture : RepositoryFixture {
    VehicleRepository vehicles{db, clock};
    std::shared_ptr<FaultyFileOps> files = std::make_shared<FaultyFileOps>();
    std::shared_ptr<const VehiclePhotoStore> photos =
        std::make_shared<VehiclePhotoStore>(dir.dataDir(), files);
    QTemporaryDir outside;

    PhotoFixture() { addVehicle("v1", "WX 1"); }

    // The file is closed, and so flushed, when `file` goes out of scope, so its bytes are on disk
    // before the caller uses the path.
    QString picked(const QString& name, const QByteArray& content)
    {
        const QString path = outside.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    // Hidden files are listed too, so a leftover with a dotted name would fail the comparisons.
    QStringList folderFiles()
    {
        return QDir(dir.filePath("vehicle_photos/v1"))
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::optional<QString> storedPath() { return await(vehicles.getById("v1"))->photoPath(); }

    // The marker tells a file that can't be opened from an empty one.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

}  // namespace

TEST(VehiclePhotoStore, FileNameFollowsThePickedExtension)
{
    const struct {
        const char* picked;
        const char* stored;
    } cases[] = {
        {"auto.PNG", "zdjecie.png"},
        {"auto.JpEg", "zdjecie.jpeg"},
        {"bez_rozszerzenia", "zdjecie.jpg"},
        {"kropki.w.nazwie.webp", "zdjecie.webp"},
    };
    // The extension is lower-cased, the last dot decides it, and a name without one becomes jpg. A
    // fresh fixture per case keeps an earlier case's file out of the folder listing.
    for (const auto& c : cases) {
        PhotoFixture f;
        const QString path =
            await(replaceVehiclePhoto(f.photos, f.vehicles, "v1", f.picked(c.picked, "img")));
        EXPECT_EQ(path, f.dir.filePath(QString("vehicle_photos/v1/") + c.stored)) << c.picked;
        EXPECT_EQ(f.storedPath(), path) << c.picked;
        EXPECT_EQ(f.folderFiles(), QStringList{c.stored}) << c.picked;
    }
}

TEST(VehiclePhotoStore, ReplacingLeavesOnlyTheNewPhoto)
{
    // Going from png to jpg changes the stored name, so the old file isn't simply overwritten and
    // has to be deleted.
    PhotoFixture f;
    await(replaceVehiclePhoto(f.photos, f.vehicles, "v1", f.picked("a.png", "old")));
    const QString path =
        await(replaceVehiclePhoto(f.photos, f.vehicles, "v1", f.picked("b.jpg", "new")));
    EXPECT_EQ(f.folderFiles(), QStringList{"zdjecie.jpg"});
    EXPECT_EQ(PhotoFixture::read(path), "new");

    // The same extension again, and the current photo itself as the source.
    await(replaceVehiclePhoto(f.photos, f.vehicles, "v1", f.picked("c.jpg", "newer")));
    // Source and target are the same file here, so clearing the target before copying would lose
    // the photo.
    await(replaceVehiclePhoto(f.photos, f.vehicles, "v1", path));
    EXPECT_EQ(f.folderFiles(), QStringList{"zdjecie.jpg"});
    EXPECT_EQ(PhotoFixture::read(path), "newer");
}

TEST(VehiclePhotoStore, AFailedChangeKeepsThePreviousPhoto)
{
    const struct {
        const char* name;
        FileOpKind kind;
        const char* newName;
    } cases[] = {
        {"copy fails, other extension", FileOpKind::Copy, "b.jpg"},
        {"copy fails, same extension", FileOpKind::Copy, "b.png"},
        {"moving into place fails", FileOpKind::Rename, "b.png"},
    };
    for (const auto& c : cases) {
        PhotoFixture f;
        const QString old =
            await(replaceVehiclePhoto(f.photos, f.vehicles, "v1", f.picked("a.png", "old")));
        // The fault is set after the old photo is stored, so it can hit just the second
        // replacement. For a rename it is the second one that fails, which is the step the case
        // name calls moving into place.
        f.files->failAt(c.kind, c.kind == FileOpKind::Rename ? 2 : 1);
        EXPECT_THROW(
            await(replaceVehiclePhoto(f.photos, f.vehicles, "v1", f.picked(c.newName, "new"))),
            FileSystemException)
            << c.name;
        EXPECT_EQ(f.storedPath(), old) << c.name;
        EXPECT_EQ(PhotoFixture::read(old), "old") << c.name;
        EXPECT_EQ(f.folderFiles(), QStringList{"zdjecie.png"}) << c.name;
    }
}

TEST(VehiclePhotoStore, AFailedPathUpdatePutsTheOldPhotoBack)
{
    PhotoFixture f;
    const QString old =
        await(replaceVehiclePhoto(f.photos, f.vehicles, "v1", f.picked("a.png", "old")));
    // Both photos are png and share one stored name, so finding the old bytes afterwards proves
    // that the file was kept or put back.
    await(f.db.execute("UPDATE vehicles SET id = 'v1-moved' WHERE id = 'v1'", {}, {"vehicles"}));
    // The vehicle is gone under its id: the repository refuses, nothing changes.
    EXPECT_THROW(await(replaceVehiclePhoto(f.photos, f.vehicles, "v1", f.picked("b.png", "new"))),
                 DomainValidationException);
    EXPECT_EQ(PhotoFixture::read(old), "old");
    EXPECT_EQ(f.folderFiles(), QStringList{"zdjecie.png"});
}

TEST(VehiclePhotoStore, RemovingDeletesOnlyTheVehiclesOwnFolder)
{
    PhotoFixture f;
    await(replaceVehiclePhoto(f.photos, f.vehicles, "v1", f.picked("a.png", "old")));
    // A stored path that points elsewhere (an old or tampered row) is never followed.
    const QString elsewhere = f.dir.filePath("photos/2026/p1/zdjecie.png");
    // QFile::copy doesn't create missing folders.
    QDir().mkpath(QFileInfo(elsewhere).path());
    QFile(f.picked("x.png", "keep")).copy(elsewhere);
    // The row now disagrees with the vehicle's own folder, so the removal shows which of the two
    // it goes by.
    await(f.vehicles.setPhotoPath("v1", elsewhere));

    await(removeVehiclePhoto(f.photos, f.vehicles, "v1"));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("vehicle_photos/v1")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_EQ(f.storedPath(), std::nullopt);
}

TEST(VehiclePhotoStore, RefusesIdsThatCouldLeaveTheFolder)
{
    PhotoFixture f;
    // Beside path steps and separators, the list has an empty id, dots inside a name, and CON, a
    // device name reserved on Windows.
    for (const char* id : {"..", ".", "a/b", "../v1", "a..b", "", "CON"}) {
        EXPECT_THROW(f.photos->vehiclePhotoDirectory(id), InvalidArgumentException) << id;
    }
    try {
        checkVehicleIdForPath("../x");
        FAIL();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.argumentName(), "vehicleId");
        EXPECT_EQ(e.value(), "../x");
        EXPECT_EQ(e.message(), "Identyfikator pojazdu ma nieoczekiwaną postać i został odrzucony.");
    }
    // A source that doesn't exist must fail without leaving an empty folder behind for a vehicle
    // that has no photo.
    EXPECT_THROW(
        await(replaceVehiclePhoto(f.photos, f.vehicles, "v1", f.outside.filePath("nope.png"))),
        FileSystemException);
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("vehicle_photos/v1")));
}
