#pragma once

#include "services/AppServices.h"
#include "store/records/Records.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace welmora::protocols {

class PhotoPicture;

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

}  // namespace welmora::protocols
