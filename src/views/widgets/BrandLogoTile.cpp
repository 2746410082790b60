#include "views/widgets/BrandLogoTile.h"

#include "views/theme/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>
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
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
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

    if (!drawing_->isValid()) {
        return;
    }
    // Fit the drawing into a 44 x 34 box in the middle, keeping its proportions.
    const QRectF box((side - 44) / 2.0, (side - 34) / 2.0, 44, 34);
    QSizeF size = drawing_->defaultSize();
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                        size.width(), size.height());
    drawing_->render(&p, target);
}

}  // namespace welmora::views
