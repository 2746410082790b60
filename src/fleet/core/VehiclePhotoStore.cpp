/*
 * Keeps a vehicle's photo file and the path stored for it in step. replaceVehiclePhoto sets the
 * order: copyVehiclePhoto stages the file and swaps it in, the repository stores the path, and
 * then either keepOnly tidies up or undo reverses the swap. Placed carries from the first step
 * what the later ones need. The methods that take a vehicle id get their folder from
 * vehiclePhotoDirectory, where the id is checked.
 */
#include "fleet/core/VehiclePhotoStore.h"

#include "store/files/FileOps.h"
#include "store/files/PathGuards.h"
#include "store/records/Domain.h"
#include "store/records/StoreErrors.h"
#include "store/repositories/VehicleRepository.h"
#include "store/sql/Background.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace welmora::fleet {

namespace {

const QString kFolder = QStringLiteral("vehicle_photos");
const QString kBaseName = QStringLiteral("zdjecie");

QString extensionOf(const QString& source)
{
    // Only the part after the last dot counts: "auto.przod.PNG" gives ".png".
    const QString suffix = QFileInfo(source).suffix().toLower();
    return suffix.isEmpty() ? QStringLiteral(".jpg") : QLatin1Char('.') + suffix;
}

}  // namespace

QString checkVehicleIdForPath(const QString& vehicleId)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._#-]{1,80}$"));
    // The dot is an allowed character, so "." and ".." fit the pattern and need their own tests.
    // An id such as "a..b" is refused too.
    if (!pattern.match(vehicleId).hasMatch() || vehicleId.contains(QStringLiteral("..")) ||
        vehicleId == QStringLiteral(".")) {
        throw store::InvalidArgumentException(
            QStringLiteral("vehicleId"), vehicleId,
            QStringLiteral("Identyfikator pojazdu ma nieoczekiwaną postać i został odrzucony."));
    }
    return vehicleId;
}

VehiclePhotoStore::VehiclePhotoStore(store::DataDir dataDir,
                                     std::shared_ptr<store::FileOps> fileOps)
    : dataDir_(std::move(dataDir)), fileOps_(std::move(fileOps))
{
}

QString VehiclePhotoStore::vehiclePhotoDirectory(const QString& vehicleId) const
{
    // Both rules: this folder's own message first, then the file-name rules
    // every stored identifier obeys (no device names, no trailing dot).
    checkVehicleIdForPath(vehicleId);
    store::checkSafeIdentifier(vehicleId, QStringLiteral("pojazdu"));
    const QString path = dataDir_.filePath(kFolder + QLatin1Char('/') + vehicleId);
    // This check comes before makePath, so a path it rejects creates no folder.
    store::ensureInsideDataDirectory(dataDir_, path);
    if (!QFileInfo(path).isDir()) {
        fileOps_->makePath(path);
    }
    return path;
}

VehiclePhotoStore::Placed VehiclePhotoStore::copyVehiclePhoto(const QString& source,
                                                              const QString& vehicleId) const
{
    // Tested before the folder is asked for, so a missing source does not leave a new empty folder
    // behind.
    if (!QFileInfo(source).isFile()) {
        throw store::FileSystemException(QStringLiteral("Plik nie istnieje"), source);
    }
    const QDir folder(vehiclePhotoDirectory(vehicleId));
    const QString extension = extensionOf(source);
    // Staged in the target folder itself, so putting it in place is a rename and not a second
    // copy.
    const QString staged = folder.filePath(QStringLiteral(".nowe-") + store::newId() + extension);
    try {
        fileOps_->copyFile(source, staged);
    } catch (...) {
        fileOps_->remove(staged);
        throw;
    }
    Placed placed{folder.filePath(kBaseName + extension), std::nullopt};
    // Only a file with the same extension is in the way. When a .jpg replaces "zdjecie.png", the
    // old file stays where it is, setAside stays empty, and keepOnly removes the .png later.
    if (QFileInfo::exists(placed.path)) {
        const QString aside =
            folder.filePath(QStringLiteral(".stare-") + store::newId() + extension);
        fileOps_->rename(placed.path, aside);
        placed.setAside = aside;
    }
    try {
        fileOps_->rename(staged, placed.path);
    } catch (...) {
        undo(placed);
        fileOps_->remove(staged);
        throw;
    }
    return placed;
}

void VehiclePhotoStore::keepOnly(const QString& vehicleId, const QString& path) const
{
    const QDir folder(vehiclePhotoDirectory(vehicleId));
    const QString keep = QFileInfo(path).fileName();
    // The staged and set-aside names begin with a dot, which makes them hidden on Unix; without
    // the Hidden filter they would be left behind.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name != keep) {
            fileOps_->remove(folder.filePath(name));
        }
    }
}

void VehiclePhotoStore::undo(const Placed& placed) const
{
    // Nothing was set aside, so no earlier file had this name and removing the new one is enough.
    if (!placed.setAside) {
        fileOps_->remove(placed.path);
        return;
    }
    // Frees the name for the rename below. The file can be absent when copyVehiclePhoto calls this
    // after its own rename failed.
    if (QFileInfo::exists(placed.path)) {
        fileOps_->remove(placed.path);
    }
    fileOps_->rename(*placed.setAside, placed.path);
}

void VehiclePhotoStore::deleteVehiclePhotoFolder(const QString& vehicleId) const
{
    fileOps_->remove(vehiclePhotoDirectory(vehicleId));
}

// The strings and the shared pointer are held by the coroutine itself, but `vehicles` is a
// reference: the repository must live until the task ends.
QCoro::Task<QString> replaceVehiclePhoto(std::shared_ptr<const VehiclePhotoStore> photos,
                                         store::VehicleRepository& vehicles, QString vehicleId,
                                         QString source)
{
    // Named lambdas: GCC 12 may destroy a temporary of a co_await expression twice.
    auto copy = [photos, source, vehicleId] {
        return photos->copyVehiclePhoto(source, vehicleId);
    };
    const VehiclePhotoStore::Placed placed = co_await store::runInBackground(std::move(copy));
    // A catch block may not contain co_await, so the exception is kept here and the undo runs
    // after the block.
    std::exception_ptr failure;
    try {
        co_await vehicles.setPhotoPath(vehicleId, placed.path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The stored path still names the previous photo: put it back. The
        // caller learns of the first failure, not of a failed undo.
        auto undo = [photos, placed] {
            try {
                photos->undo(placed);
            } catch (...) {
            }
        };
        co_await store::runInBackground(std::move(undo));
        std::rethrow_exception(failure);
    }
    // The new photo is in place and stored; a file left over here is removed
    // by the next change, so a failure of this tidying up is no failure of
    // the change.
    auto tidy = [photos, vehicleId, path = placed.path] {
        try {
            photos->keepOnly(vehicleId, path);
        } catch (...) {
        }
    };
    co_await store::runInBackground(std::move(tidy));
    co_return placed.path;
}

QCoro::Task<void> removeVehiclePhoto(std::shared_ptr<const VehiclePhotoStore> photos,
                                     store::VehicleRepository& vehicles, QString vehicleId)
{
    auto remove = [photos, vehicleId] {
        photos->deleteVehiclePhotoFolder(vehicleId);
    };
    // A failed removal throws here, so the path is cleared only after the folder's removal has
    // returned.
    co_await store::runInBackground(std::move(remove));
    co_await vehicles.setPhotoPath(vehicleId, std::nullopt);
}

}  // namespace welmora::fleet
