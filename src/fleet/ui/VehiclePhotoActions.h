#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class QWidget;

namespace welmora::services {
class AppServices;
}

namespace welmora::fleet {

class VehiclePhotoStore;

// The photo actions of a vehicle's details, started from `from`: a picture
// chosen in the file dialog becomes the vehicle's photo, or the photo is
// removed. A refusal or failure is told in a snack bar while `from` lives;
// the screen follows the vehicle's row for the rest.
QCoro::Task<void> pickVehiclePhoto(QWidget* from, services::AppServices& services,
                                   std::shared_ptr<const VehiclePhotoStore> photos,
                                   QString vehicleId);
QCoro::Task<void> removeVehiclePhotoOf(QWidget* from, services::AppServices& services,
                                       std::shared_ptr<const VehiclePhotoStore> photos,
                                       QString vehicleId);

}  // namespace welmora::fleet
