#pragma once

#include "services/AppServices.h"
#include "store/records/Records.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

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

// A photo: its picture w by 0.75 w and, under it, the angle's label; with a
// delete action a small round button in the top right corner.
class PhotoTile : public QWidget {
    Q_OBJECT

public:
    // Between the picture and the label under it.
    static constexpr int kCaptionGap = 4;

    PhotoTile(const store::Photo& photo, services::AppServices& services, int width,
              std::function<void()> onDelete = {}, QWidget* parent = nullptr);

    const store::Photo& photo() const { return photo_; }
    PhotoPicture* picture() const { return picture_; }
    QAbstractButton* deleteButton() const { return delete_; }

private:
    store::Photo photo_;
    PhotoPicture* picture_;
    QAbstractButton* delete_ = nullptr;
};

// The empty place of a recommended angle: a dashed box with an icon and the
// angle's label; a click adds photos when there is an action.
class EmptyShotTile : public QAbstractButton {
    Q_OBJECT

public:
    EmptyShotTile(const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {132, 99}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QVariantAnimation* hover_;
    qreal hoverAmount_ = 0;
};

}  // namespace welmora::protocols
