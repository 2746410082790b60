/*
 * Builds a tile of fixed width: a picture, a caption of one line under it and, when a delete
 * callback is given, a round button laid over the picture. The constructor does all the work.
 */
#include "protocols/ui/PhotoTile.h"

#include "protocols/core/PhotoAngles.h"
#include "protocols/ui/PhotoPicture.h"
#include "views/theme/Icons.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/ElidedLabel.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace colors = views::theme::colors;
namespace icons = views::icons;

PhotoTile::PhotoTile(const store::Photo& photo, services::AppServices& services, int width,
                     std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), photo_(photo)
{
    setObjectName(QStringLiteral("photoTile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kCaptionGap);
    // The height is cut to whole pixels: a width of 150 gives 112.5, so a picture 150 by 112.
    picture_ =
        new PhotoPicture(photo, services, QSize(width, static_cast<int>(width * 0.75)), 1.0, this);
    column->addWidget(picture_);
    auto* label = new views::ElidedLabel(photoAngleLabel(photo.angle()), 1, this);
    label->setFixedWidth(width);
    column->addWidget(label);
    setFixedWidth(width);
    // An empty callback leaves delete_ null, so deleteButton() returns null for a tile without the
    // action.
    if (onDelete) {
        auto* button = new QToolButton(picture_);
        button->setObjectName(QStringLiteral("photoDeleteButton"));
        views::setIconTip(button, QStringLiteral("Usuń zdjęcie"));
        button->setIcon(icons::icon(icons::Glyph::close, colors::text, 14));
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedSize(24, 24);
        button->setStyleSheet(
            QStringLiteral("QToolButton { background: rgba(8, 13, 22, 200); border: none; "
                           "border-radius: 12px; } QToolButton:hover { background: %1; }")
                .arg(colors::dangerContainer.name()));
        // The button is in no layout, so it is placed by hand: at a width of 200 its left edge is
        // at 173, which leaves 3 pixels to the right.
        button->move(width - 3 - 24, 3);
        connect(button, &QToolButton::clicked, this, [onDelete] { onDelete(); });
        delete_ = button;
    }
}

}  // namespace welmora::protocols
