/*
 * Shows a photo file cropped to a rounded box, decoding it only when the box is visible and needs
 * more pixels than were last asked for. Show and resize events lead to loadIfSmall, which starts
 * load; its result lands in photo_ and a repaint follows. loading_ ties these together: it is both
 * the size already requested and the mark by which a late result is recognised as outdated. The
 * thumbnail service is held by reference and must outlive the box.
 */
#include "fleet/ui/PhotoBox.h"

#include "services/Thumbnails.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/ThemeColors.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

// A photo cut to a rounded rectangle, or an icon on a dark tile. The
// picture is made off the window thread at the size the box is shown at, and
// again when the box grows past it.
class PhotoBox : public QWidget {
public:
    PhotoBox(services::Thumbnails& thumbnails, std::optional<QString> path, int radius,
             int iconSize, QWidget* parent)
        : QWidget(parent),
          thumbnails_(thumbnails),
          path_(std::move(path)),
          radius_(radius),
          iconSize_(iconSize)
    {
    }

protected:
    void resizeEvent(QResizeEvent*) override { loadIfSmall(); }
    void showEvent(QShowEvent*) override { loadIfSmall(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.setClipPath(clip);
        // Without a picture the tile is plain while a decode is pending; the icon appears only
        // when there is no path or the decode gave nothing.
        if (photo_.isNull()) {
            p.fillRect(rect(), c::surface);
            if (!path_ || failed_) {
                const QRectF icon((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0,
                                  iconSize_, iconSize_);
                views::icons::paint(p, icon, Glyph::vehicles, c::textMuted);
            }
            return;
        }
        // Scales to cover the box and centres the overflow, which the clip cuts off: a 400x200
        // photo in a 100x100 box becomes 200x100 at x = -50, losing 50 on each side.
        const QSizeF scaled =
            photo_.deviceIndependentSize().scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                            scaled.width(), scaled.height());
        p.drawImage(target, photo_);
    }

private:
    // The size in device pixels: a 100x80 box at a ratio of 1.5 wants 150x120.
    QSize wanted() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

    void loadIfSmall()
    {
        // A hidden or empty box requests nothing; the next show or resize event tries again.
        if (!path_ || !isVisible() || size().isEmpty()) {
            return;
        }
        const QSize want = wanted();
        // loading_ starts invalid, so the first call gets past this. Later, a request that covers
        // both dimensions is enough, whether it is still running, done or failed; shrinking never
        // decodes again.
        if (loading_.isValid() && loading_.width() >= want.width() &&
            loading_.height() >= want.height()) {
            return;
        }
        // Room to grow a little without another decode.
        loading_ = (QSizeF(want) * 1.25).toSize();
        // loading_ is already set here, so resize events during the decode do not start it twice.
        // A wanted 100x80 is requested as 125x100.
        views::spawn(this, load(*path_, loading_));
    }

    QCoro::Task<void> load(QString path, QSize size)
    {
        QPointer<PhotoBox> self(this);
        std::optional<QImage> image = co_await thumbnails_.load(path, size);
        // The box may be gone after the wait, so self is tested before loading_ is read. A size
        // that no longer matches means a larger request has replaced this one, and its result is
        // the one to keep.
        if (!self || size != loading_) {
            co_return;
        }
        failed_ = !image;
        photo_ = image.value_or(QImage());
        photo_.setDevicePixelRatio(devicePixelRatioF());
        if (failed_) {
            setObjectName(QStringLiteral("photoPlaceholder"));
        }
        update();
    }

    services::Thumbnails& thumbnails_;
    std::optional<QString> path_;
    int radius_;
    int iconSize_;
    QImage photo_;
    QSize loading_;
    bool failed_ = false;
};

}  // namespace

QWidget* photoBox(services::Thumbnails& thumbnails, const std::optional<QString>& path, int width,
                  int height, int radius, int iconSize, QWidget* parent)
{
    // A missing file or a directory drops the path, so the box goes straight to the icon and never
    // asks for a decode.
    const bool exists = path && QFileInfo(*path).isFile();
    auto* box = new PhotoBox(thumbnails, exists ? path : std::nullopt, radius, iconSize, parent);
    box->setObjectName(exists ? QStringLiteral("vehiclePhoto")
                              : QStringLiteral("photoPlaceholder"));
    // A width of 0 or less leaves the width to the surrounding layout; the height is always fixed.
    if (width > 0) {
        box->setFixedWidth(width);
    }
    box->setFixedHeight(height);
    return box;
}

}  // namespace welmora::fleet
