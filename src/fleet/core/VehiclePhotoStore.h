#pragma once

#include "store/files/DataDir.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace welmora::store {
class FileOps;
class VehicleRepository;
}  // namespace welmora::store

namespace welmora::fleet {

// Returns the vehicle id when it can name a folder (the rule of
// checkSafeIdentifier); otherwise raises InvalidArgumentException
// ("vehicleId", id) with "Identyfikator pojazdu ma nieoczekiwaną postać i
// został odrzucony.".
QString checkVehicleIdForPath(const QString& vehicleId);

// The photo of a vehicle: one file "zdjecie" + the picked file's extension
// (lower case, ".jpg" without one) in "vehicle_photos/<vehicle id>/" of the
// support directory. Vehicle photos are not part of a backup and do not
// travel to the phone.
//
// A replacement never loses the previous photo: the new file is copied in
// under a temporary name first, and the old one is only removed once the
// new path is stored. The methods do file work and may run on a pool thread.
class VehiclePhotoStore {
public:
    VehiclePhotoStore(store::DataDir dataDir, std::shared_ptr<store::FileOps> fileOps);

    // The vehicle's folder, created when missing; guarded against ids and
    // paths that would lead outside it.
    QString vehiclePhotoDirectory(const QString& vehicleId) const;

    // A new photo put in place, with the previous one (of the same name) set aside.
    struct Placed {
        QString path;
        std::optional<QString> setAside;
    };
    // Copies `source` into the vehicle's folder. Raises FileSystemException
    // "Plik nie istnieje" when the source is missing; on any failure the
    // folder holds what it held before.
    Placed copyVehiclePhoto(const QString& source, const QString& vehicleId) const;
    // After the new path was stored: removes every other file of the folder.
    void keepOnly(const QString& vehicleId, const QString& path) const;
    // After storing the path failed: the previous photo goes back in place.
    void undo(const Placed& placed) const;
    // Removes the vehicle's own folder with everything in it (and nothing else).
    void deleteVehiclePhotoFolder(const QString& vehicleId) const;

private:
    store::DataDir dataDir_;
    std::shared_ptr<store::FileOps> fileOps_;
};

// The whole replacement: copy, store the path, remove the previous file.
// Returns the new path; a failure leaves the old photo and its path as they were.
QCoro::Task<QString> replaceVehiclePhoto(std::shared_ptr<const VehiclePhotoStore> photos,
                                         store::VehicleRepository& vehicles, QString vehicleId,
                                         QString source);
// Removes the vehicle's photo folder, then clears the stored path.
QCoro::Task<void> removeVehiclePhoto(std::shared_ptr<const VehiclePhotoStore> photos,
                                     store::VehicleRepository& vehicles, QString vehicleId);

}  // namespace welmora::fleet
