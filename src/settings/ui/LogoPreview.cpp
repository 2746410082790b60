/*
 * Shows a picture file in a fixed box. setFile() drops the old image and starts load(), which
 * waits for a thumbnail and stores it in image_; paintEvent() draws whatever image_ holds at that
 * moment. path_ ties the steps together: a finished load counts only while its path is still the
 * current one.
 */
#include "settings/ui/LogoPreview.h"

#include "services/Thumbnails.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/ThemeColors.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace welmora::settings {

namespace c = views::theme::colors;
using views::icons::Glyph;

LogoPreview::LogoPreview(services::Thumbnails& thumbnails, QWidget* parent)
    : QWidget(parent), thumbnails_(thumbnails)
{
    setObjectName(QStringLiteral("logoPreview"));
    setFixedSize(140, 56);
}

void LogoPreview::setFile(const QString& path)
{
    if (path == path_) {
        return;
    }
    path_ = path;
    // Cleared at once, so the old logo never stands in for the new path while that one loads or if
    // it fails.
    image_ = QImage();
    update();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        views::spawn(this, load(path));
    }
}

void LogoPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(box, Qt::white);
    p.setPen(QPen(c::outlineBorder, 1));
    p.drawPath(box);
    if (image_.isNull()) {
        // A grey that reads on the paper, not the theme's muted text.
        views::icons::paint(p, QRectF(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24),
                            Glyph::image, QColor(0x6B, 0x72, 0x80));
        return;
    }
    const QRectF area = imageArea();
    QSizeF size = image_.deviceIndependentSize();
    size.scale(area.size(), Qt::KeepAspectRatio);
    // Centred in the area: a 200 x 100 image in the 128 x 44 area scales to 88 x 44 and lands at x
    // 26, y 6.
    const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                        size.width(), size.height());
    p.drawImage(target, image_, QRectF(image_.rect()));
}

QCoro::Task<void> LogoPreview::load(QString path)
{
    QPointer<LogoPreview> self(this);
    const qreal ratio = devicePixelRatioF();
    const QSize wanted = (imageArea().size() * ratio).toSize();
    std::optional<QImage> image = co_await thumbnails_.load(path, wanted);
    // `self` is tested first because path_ is a member; a changed path_ means that a later
    // setFile() has replaced this request.
    if (!self || path != path_ || !image) {
        co_return;
    }
    // Covering the box one way, so it is fitted the other way when painted.
    image_ = image->scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // At ratio 1.5 the wanted size is 192 x 66 pixels, which must again count as 128 x 44 units.
    image_.setDevicePixelRatio(ratio);
    update();
}

}  // namespace welmora::settings
