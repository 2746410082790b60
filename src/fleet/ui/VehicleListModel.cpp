/*
 * Serves the vehicle cards to a view and fetches their pictures in the background. Arriving rows
 * go through rowsArrived, which starts a loadPhoto task for a vehicle whose record differs from
 * the one noted in asked_. The task stores its picture in photos_ under the path, and photoChanged
 * then announces the rows that use it. data() reads what is already there and starts no load.
 */
#include "fleet/ui/VehicleListModel.h"

#include "fleet/core/VehicleRules.h"
#include "services/Thumbnails.h"
#include "views/async/Spawn.h"

#include <QPointer>

namespace welmora::fleet {

VehicleListModel::VehicleListModel(services::Thumbnails& thumbnails, QObject* parent)
    : RowListModel(parent), thumbnails_(thumbnails)
{
}

QVariant VehicleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const VehicleCardRow& row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.vehicle.registrationNumber();
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: {
        // The whole of what the card may shorten: the name and the VIN.
        const QString name = vehicleName(row.vehicle);
        const QString vin = row.vehicle.vin().value_or(QString());
        // Each optional part brings its own comma, so a vehicle with neither name, mileage nor VIN
        // gives just the registration, a comma and the status label.
        return row.vehicle.registrationNumber() +
               (name.isEmpty() ? QString() : QStringLiteral(", ") + name) + QStringLiteral(", ") +
               vehicleStatusLabel(row.status) +
               (row.mileage
                    ? QStringLiteral(", ") + QString::number(*row.mileage) + QStringLiteral(" km")
                    : QString()) +
               (vin.isEmpty() ? QString() : QStringLiteral(", VIN ") + vin);
    }
    case IdRole:
        return row.vehicle.id();
    // Without a path the variant is invalid; with a path whose picture has not come it holds a
    // null QImage, so a reader has to test the image too.
    case PhotoRole: {
        const QString path = row.vehicle.photoPath().value_or(QString());
        return path.isEmpty() ? QVariant() : QVariant(photos_.value(path));
    }
    case StatusRole:
        return int(row.status);
    case MileageRole:
        return row.mileage ? QVariant(*row.mileage) : QVariant();
    default:
        return {};
    }
}

bool VehicleListModel::hasPhoto(int row) const
{
    const QString path = rowAt(row).vehicle.photoPath().value_or(QString());
    return !path.isEmpty() && !photos_.value(path).isNull();
}

void VehicleListModel::setPixelRatio(qreal ratio)
{
    if (qFuzzyCompare(ratio, pixelRatio_)) {
        return;
    }
    pixelRatio_ = ratio;
    // Forgetting the requests makes rowsArrived ask again for the current rows at the new size;
    // the old pictures stay in photos_ until the new ones replace them.
    asked_.clear();
    rowsArrived();
}

QSize VehicleListModel::photoPixels() const
{
    // Rounded up to whole pixels: a ratio of 1.25 gives 80, and 1.3 gives 83.2, so 84.
    const int side = qCeil(kPhotoSide * pixelRatio_);
    return {side, side};
}

void VehicleListModel::rowsArrived()
{
    for (const VehicleCardRow& row : rows()) {
        const store::Vehicle& vehicle = row.vehicle;
        const QString path = vehicle.photoPath().value_or(QString());
        const auto asked = asked_.constFind(vehicle.id());
        if (path.isEmpty() || (asked != asked_.cend() && *asked == vehicle)) {
            continue;
        }
        // Noted before the load starts, so the same rows arriving again during the wait do not
        // start a second one.
        asked_.insert(vehicle.id(), vehicle);
        if (!photos_.contains(path)) {
            // Known from another screen: shown now, checked against the file below.
            if (const std::optional<QImage> known = thumbnails_.cached(path, photoPixels())) {
                photos_.insert(path, *known);
            }
        }
        views::spawn(this, loadPhoto(path));
    }
}

QCoro::Task<void> VehicleListModel::loadPhoto(QString path)
{
    // The model may be destroyed during the wait, so no member is touched afterwards until this
    // pointer has been checked.
    QPointer<VehicleListModel> self(this);
    const QSize size = photoPixels();
    std::optional<QImage> image = co_await thumbnails_.load(path, size);
    if (!self) {
        co_return;
    }
    QImage picture = image.value_or(QImage());
    picture.setDevicePixelRatio(pixelRatio_);
    const auto known = photos_.constFind(path);
    if (known != photos_.cend() && known->cacheKey() == picture.cacheKey()) {
        co_return;
    }
    // A failed load with nothing stored changes nothing. With an older picture stored it goes on,
    // and the null image takes that picture off the card.
    if (picture.isNull() && known == photos_.cend()) {
        co_return;
    }
    photos_.insert(path, picture);
    photoChanged(path);
}

void VehicleListModel::photoChanged(const QString& path)
{
    // Goes through all rows without stopping at a match, since several vehicles may name the same
    // path.
    for (int i = 0; i < rowCount(); ++i) {
        if (rowAt(i).vehicle.photoPath() == path) {
            emit dataChanged(index(i), index(i), {PhotoRole});
        }
    }
}

}  // namespace welmora::fleet
