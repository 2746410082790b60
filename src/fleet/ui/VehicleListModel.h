#pragma once

#include "store/records/Enums.h"
#include "store/records/Records.h"
#include "views/widgets/RowListModel.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>

#include <optional>

namespace welmora::services {
class Thumbnails;
}

namespace welmora::fleet {

// One card of the vehicles page: the vehicle, its fleet status now and its
// latest known mileage.
struct VehicleCardRow {
    store::Vehicle vehicle;
    store::VehicleFleetStatus status = store::VehicleFleetStatus::available;
    std::optional<qint64> mileage;
    bool operator==(const VehicleCardRow&) const = default;
};

// The vehicles the page shows, one row each, with the small picture of each
// vehicle's photo. The pictures are asked for when a vehicle with a photo
// first appears or changes (a new photo under the same name included), made
// off the window thread at the size of the card's photo square, and kept by
// path, so a vehicle that a search hides and shows again has its picture at
// once. A picture that arrives repaints its card alone.
class VehicleListModel : public views::RowListModel<VehicleCardRow> {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        // The card's picture (QImage), null while none has been made or
        // when the file is missing.
        PhotoRole,
        StatusRole,
        MileageRole,
    };

    // The size of the card's photo square in logical pixels.
    static constexpr int kPhotoSide = 64;

    explicit VehicleListModel(services::Thumbnails& thumbnails, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    // Whether the picture of row `row` is there.
    bool hasPhoto(int row) const;
    // The device pixels of the card's photo square.
    void setPixelRatio(qreal ratio);

protected:
    const QString& idOf(const VehicleCardRow& row) const override { return row.vehicle.id(); }
    void rowsArrived() override;

private:
    QCoro::Task<void> loadPhoto(QString path);
    QSize photoPixels() const;
    void photoChanged(const QString& path);

    services::Thumbnails& thumbnails_;
    qreal pixelRatio_ = 1;
    QHash<QString, QImage> photos_;
    // The vehicle record (by id) for which its photo was last asked for.
    QHash<QString, store::Vehicle> asked_;
};

}  // namespace welmora::fleet
