/*
 * Draws a rounded dark tile with a glow, a faint edge and an SVG drawing, at whatever size is
 * asked for. paintTile does the drawing for both the widget and tileImage; the icon engine takes
 * its pixmaps from tileImage and keeps them by side length. The widget holds on to its SVG
 * renderer, while each tileImage call loads its own.
 */
#include "views/widgets/BrandLogoTile.h"

#include "views/theme/ThemeColors.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QSvgRenderer>

namespace welmora::views {

BrandLogoTile::BrandLogoTile(QWidget* parent)
    : QWidget(parent), drawing_(new QSvgRenderer(QString::fromLatin1(drawingPath), this))
{
    setObjectName(QStringLiteral("brandLogoTile"));
    setFixedSize(side, side);
}

bool BrandLogoTile::hasDrawing() const
{
    return drawing_->isValid();
}

void BrandLogoTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintTile(p, QRectF(rect()), *drawing_);
}

void BrandLogoTile::paintTile(QPainter& p, const QRectF& area, QSvgRenderer& drawing)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in the tile's own 48 x 48 units.
    p.translate(area.topLeft());
    // An area 96 wide gives a factor of 2, so the fixed numbers below hold at each size; save and
    // restore keep the scale from the caller.
    p.scale(area.width() / side, area.height() / side);
    // Half a unit in, the edge line of 1 unit stays wholly inside the area instead of losing its
    // outer half.
    const QRectF tile = QRectF(0, 0, side, side).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(tile, 14, 14);

    QColor fill(0x0E, 0x14, 0x22);
    fill.setAlphaF(0.92f);
    p.fillPath(shape, fill);
    // The blue glow, kept inside the tile so that it never spills over the sidebar.
    QRadialGradient glow(tile.center(), 20);
    QColor blue = theme::colors::accent;
    blue.setAlphaF(0.08f);
    glow.setColorAt(0, blue);
    glow.setColorAt(1, Qt::transparent);
    p.fillPath(shape, glow);
    p.setPen(QPen(QColor(255, 255, 255, qRound(0.06 * 255)), 1));
    p.drawPath(shape);

    // A drawing that failed to load leaves a plain tile.
    if (drawing.isValid()) {
        // Fit the drawing into a 44 x 34 box in the middle, keeping its proportions.
        const QRectF box((side - 44) / 2.0, (side - 34) / 2.0, 44, 34);
        QSizeF size = drawing.defaultSize();
        // A 200 x 100 drawing becomes 44 x 22, limited by the width, and target centres it in the
        // box.
        size.scale(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - size.width() / 2,
                            box.center().y() - size.height() / 2, size.width(), size.height());
        drawing.render(&p, target);
    }
    p.restore();
}

QImage BrandLogoTile::tileImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer drawing{QString::fromLatin1(drawingPath)};
    QPainter p(&image);
    paintTile(p, QRectF(0, 0, size, size), drawing);
    // The painter has to let go of the image before it is returned.
    p.end();
    return image;
}

namespace {

// The tile drawn at a size when the platform first asks for it, not all sizes
// at start-up; a window system that wants two sizes paints two.
class TileIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // The shorter side keeps the tile square: a 40 x 24 rect gets a 24 px tile at its top
        // left.
        const int side = qMin(rect.width(), rect.height());
        painter->drawPixmap(rect.topLeft(), tile(side));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return tile(qMin(size.width(), size.height()));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : {16, 20, 24, 32, 40, 48, 64, 128, 256}) {
            sizes.append(QSize(side, side));
        }
        return sizes;
    }

    // The copy takes the tiles drawn so far along and need not paint them again.
    QIconEngine* clone() const override { return new TileIconEngine(*this); }
    QString key() const override { return QStringLiteral("welmora-brand-tile"); }

private:
    QPixmap tile(int side)
    {
        if (side <= 0) {
            return {};
        }
        // Each side is rendered once and then served from drawn_; a side of zero or less gives a
        // null pixmap and is not stored.
        auto drawn = drawn_.constFind(side);
        if (drawn == drawn_.constEnd()) {
            drawn = drawn_.insert(side, QPixmap::fromImage(BrandLogoTile::tileImage(side)));
        }
        return *drawn;
    }

    QHash<int, QPixmap> drawn_;
};

}  // namespace

QIcon BrandLogoTile::applicationIcon()
{
    // The QIcon owns the engine and deletes it.
    return QIcon(new TileIconEngine);
}

}  // namespace welmora::views
