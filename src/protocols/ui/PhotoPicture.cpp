/*
 * Paints one photo in a box of fixed size and fills the picture in once it has been loaded. The
 * constructor starts load(), which awaits the thumbnail service, records the result in picture_
 * and missing_ and asks for a repaint. paintEvent() only reads that state, so it can run before
 * the load has ended and draws an icon as long as there is no picture.
 */
#include "protocols/ui/PhotoPicture.h"

#include "protocols/ui/PhotoCorners.h"
#include "store/files/StoredPath.h"
#include "store/sql/Background.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace welmora::protocols {

namespace colors = views::theme::colors;
namespace icons = views::icons;

namespace {

const QColor kAmber{0xF5, 0x9E, 0x0B};

QFont badgeFont()
{
    return views::theme::fontPx(10.5, QFont::Bold);
}

// Icon, gap and the word, with 4 px on each side.
QRect badgeRect(const QRect& box)
{
    const int text = QFontMetrics(badgeFont()).horizontalAdvance(QStringLiteral("import"));
    // The word starts at 4 + 12 + 3 = 19 px, the offset paintEvent() uses for the text. In a box
    // 99 px high, bottom() is 98, so the badge starts at row 77 and ends at row 94.
    return QRect(box.left() + 3, box.bottom() - 3 - 18, 4 + 12 + 3 + text + 5, 18);
}

}  // namespace

PhotoPicture::PhotoPicture(const store::Photo& photo, services::AppServices& services, QSize size,
                           qreal opacity, QWidget* parent)
    : QWidget(parent), imported_(photo.source() == store::PhotoSource::imported), opacity_(opacity)
{
    setObjectName(QStringLiteral("photoPicture"));
    // Has to come before load(), which reads size() as soon as it is called.
    setFixedSize(size);
    if (imported_) {
        setToolTip(QStringLiteral("Zaimportowane z pliku, nie zrobione aparatem"));
    }
    views::spawn(this, load(services.thumbnails,
                            store::resolveStoredPath(services.seams.dataDir, photo.filePath())));
}

QCoro::Task<void> PhotoPicture::load(services::Thumbnails& thumbnails, QString path)
{
    QPointer<PhotoPicture> self(this);
    // In device pixels: a 132 x 99 box on a screen with ratio 2 asks for 264 x 198.
    const QSize wanted = size() * devicePixelRatioF();
    std::optional<QImage> image;
    try {
        std::optional<QImage> loaded = co_await thumbnails.load(path, wanted);
        image = std::move(loaded);
    } catch (...) {
        // A load that throws counts as no picture, so the box shows the missing icon instead of
        // passing the error on.
        image.reset();
    }
    // The widget may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self) {
        co_return;
    }
    picture_ = std::move(image);
    missing_ = !picture_;
    if (picture_) {
        picture_->setDevicePixelRatio(devicePixelRatioF());
    }
    update();
}

void PhotoPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kPhotoCornerRadius, kPhotoCornerRadius);
    p.setClipPath(clip);
    p.fillRect(rect(), colors::surface);
    if (picture_) {
        // Covers the box and centres the overflow: a 400 x 400 picture in a 132 x 99 box becomes
        // 132 x 132 with its top at -16.5, and the clip cuts the rest.
        const QSizeF scaled =
            QSizeF(picture_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                            scaled.width(), scaled.height());
        p.setOpacity(opacity_);
        p.drawImage(target, *picture_);
        // Only the picture is faded; the border and the badge stay at full strength.
        p.setOpacity(1.0);
    } else {
        const int icon = std::min(28, height() / 3);
        icons::paint(p, QRectF((width() - icon) / 2.0, (height() - icon) / 2.0, icon, icon),
                     missing_ ? icons::Glyph::image : icons::Glyph::camera, colors::textMuted);
    }
    p.setClipping(false);
    p.setPen(QPen(colors::border, 1));
    p.setBrush(Qt::NoBrush);
    // The half pixel inset keeps the 1 px line inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPhotoCornerRadius,
                      kPhotoCornerRadius);
    if (imported_) {
        const QRect badge = badgeRect(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        p.drawRoundedRect(badge, 4, 4);
        icons::paint(p, QRectF(badge.left() + 4, badge.top() + 3, 12, 12), icons::Glyph::upload,
                     Qt::black);
        p.setPen(Qt::black);
        p.setFont(badgeFont());
        p.drawText(badge.adjusted(19, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("import"));
    }
}

}  // namespace welmora::protocols
