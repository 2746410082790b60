#pragma once

#include "services/AppServices.h"
#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>

#include <optional>

namespace welmora::protocols {

// A photo's picture, decoded to cover `size` (device pixels) off the window
// thread and kept for the next tile of the same photo; none when the file is
// missing or cannot be read.
// The box that shows a photo's picture scaled to cover it (decoded to cover
// `size` off the window thread and kept for the next tile of the same photo),
// or a placeholder icon while it loads or when the file is gone, with the
// small amber "import" badge for a photo imported from a file.
class PhotoPicture : public QWidget {
    Q_OBJECT

public:
    PhotoPicture(const store::Photo& photo, services::AppServices& services, QSize size,
                 qreal opacity = 1.0, QWidget* parent = nullptr);

    bool hasPicture() const { return picture_.has_value(); }
    // Whether the file was looked for and is not there.
    bool isMissing() const { return missing_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> load(services::Thumbnails& thumbnails, QString path);

    std::optional<QImage> picture_;
    bool missing_ = false;
    bool imported_;
    qreal opacity_;
};

}  // namespace welmora::protocols
