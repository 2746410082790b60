/*
 * Paints the calendar's bars in layers: a shape from barShape, its face from paintBarFace, then
 * the texts from paintBarTexts. The functions hold no state of their own apart from two static
 * caches, hatch tiles by colour and fonts by size and weight, which live as long as the program.
 * The caller passes the same outline and rectangle to paintBarFace, since the outline clips the
 * hatching and the rectangle anchors it. Text layout can be kept between paints in a slot that the
 * caller owns and has to empty when the text or the room for it changes.
 */
#include "fleet/ui/CalendarBarPainting.h"

#include "fleet/core/CalendarScreenRules.h"
#include "views/theme/Theme.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPixmap>

#include <map>

#include <algorithm>
#include <cmath>

namespace welmora::fleet {

using views::theme::withAlpha;

namespace {

// Parallel 1 px lines rising at 45°, one every 7 px, from the bar's bottom
// left corner: drawn once into a tile of 7 x 7 and laid over the bar as a
// texture, which gives the same lines as drawing them one by one.
const QPixmap& hatchTile(const QColor& color)
{
    // Keyed by colour with alpha, so one accent at two opacities gives two tiles. The reference
    // returned points into the hash, and a later insert may move its entries; paintHatch copies
    // the pixmap into a brush at once.
    static QHash<QRgb, QPixmap> tiles;
    auto found = tiles.find(color.rgba());
    if (found == tiles.end()) {
        // The side has to be a multiple of 7, or the lines would not meet where tiles join; 28
        // holds four periods.
        QPixmap tile(7 * 4, 7 * 4);
        tile.fill(Qt::transparent);
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 1));
        const qreal h = tile.height();
        // Starts one tile height to the left, since a line from (-21, 28) still crosses the tile,
        // leaving at (7, 0). The steps pass through x = 0, which puts a line on the bottom left
        // corner.
        for (qreal x = -h; x < tile.width() + h; x += 7) {
            p.drawLine(QPointF(x, h), QPointF(x + h, 0));
        }
        found = tiles.insert(color.rgba(), tile);
    }
    return *found;
}

}  // namespace

const QFont& fontOf(qreal px, int weight)
{
    // A map keeps its elements in place when others are added, so references handed out earlier
    // stay valid; a QHash would not promise that.
    static std::map<std::pair<int, int>, QFont> fonts;
    // Sizes are told apart by tenths of a pixel: 11.5 becomes 115, and 11.58 would share its font.
    const auto key = std::make_pair(int(px * 10), weight);
    auto found = fonts.find(key);
    if (found == fonts.end()) {
        found = fonts.emplace(key, views::theme::fontPx(px, weight)).first;
    }
    return found->second;
}

QPainterPath barShape(const QRectF& r, bool roundLeft, bool roundRight, qreal radius)
{
    // Half the height is the limit, so that two arcs on one side never overlap: a radius of 8 on a
    // bar 10 px high becomes 5.
    const qreal rl = roundLeft ? std::min(radius, r.height() / 2) : 0;
    const qreal rr = roundRight ? std::min(radius, r.height() / 2) : 0;
    QPainterPath path;
    path.moveTo(r.left() + rl, r.top());
    path.lineTo(r.right() - rr, r.top());
    if (rr > 0) {
        // Qt counts angles counter-clockwise, so the -90 sweeps follow the clockwise walk round
        // the outline.
        path.arcTo(QRectF(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr), 90, -90);
    }
    path.lineTo(r.right(), r.bottom() - rr);
    if (rr > 0) {
        path.arcTo(QRectF(r.right() - 2 * rr, r.bottom() - 2 * rr, 2 * rr, 2 * rr), 0, -90);
    }
    path.lineTo(r.left() + rl, r.bottom());
    if (rl > 0) {
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * rl, 2 * rl, 2 * rl), 270, -90);
    }
    path.lineTo(r.left(), r.top() + rl);
    if (rl > 0) {
        path.arcTo(QRectF(r.left(), r.top(), 2 * rl, 2 * rl), 180, -90);
    }
    path.closeSubpath();
    return path;
}

void paintHatch(QPainter& p, const QRectF& r, const QColor& color)
{
    QBrush brush(hatchTile(color));
    // Moves the texture's origin to the bottom left corner, so the lines travel with the bar
    // instead of standing still in the painter's coordinates.
    brush.setTransform(QTransform::fromTranslate(r.left(), r.bottom()));
    p.fillRect(r, brush);
}

void paintBarFace(QPainter& p, const QPainterPath& shape, const QRectF& rect, const BarLook& look,
                  std::optional<QColor> hatchAccent)
{
    if (look.shadow > 0) {
        p.setPen(Qt::NoPen);
        // The shadow scales the alpha of both layers: at 0.5 they get 19 and 26 of 255.
        p.setBrush(QColor(0, 0, 0, int(std::round(38 * look.shadow))));
        p.drawPath(shape.translated(0, 3));
        p.setBrush(QColor(0, 0, 0, int(std::round(51 * look.shadow))));
        p.drawPath(shape.translated(0, 1));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(look.fill);
    p.drawPath(shape);
    if (hatchAccent) {
        p.save();
        // Intersecting keeps a clip the caller has set; the save and restore around it bring that
        // clip back for the border.
        p.setClipPath(shape, Qt::IntersectClip);
        paintHatch(p, rect, withAlpha(*hatchAccent, 0.30));
        p.restore();
    }
    // The border comes last, so neither the fill nor the hatching covers its inner half.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(look.border, look.borderWidth));
    p.drawPath(shape);
}

void paintBarTexts(QPainter& p, const FleetEvent& event, const DateTime& now, qreal x, qreal right,
                   qreal centreY, bool timeLine, const QColor& foreground,
                   std::optional<std::pair<QStaticText, QStaticText>>* texts)
{
    const QFont& titleFont = fontOf(11.5, QFont::DemiBold);
    const QFont& timeFont = fontOf(10.5, QFont::Normal);
    // With both lines the block is 15.225 + 14.6 = 29.825 px high, so it begins about 14.9 px
    // above the centre.
    const qreal titleHeight = 11.5 * 1.15 + 2;
    const qreal timeHeight = timeLine ? 10.5 * 1.2 + 2 : 0;
    qreal y = centreY - (titleHeight + timeHeight) / 2;
    // Laid out once and kept for the bar (a dragged bar's time changes).
    std::pair<QStaticText, QStaticText> cut;
    // A filled slot is drawn as it is, without a look at the event, the time or the width.
    if (!texts || !*texts) {
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics timeMetrics(timeFont);
        cut.first.setText(titleMetrics.elidedText(event.title, Qt::ElideRight, int(right - x)));
        // Plain text shows a title holding tags literally instead of as markup.
        cut.first.setTextFormat(Qt::PlainText);
        cut.first.prepare(QTransform(), titleFont);
        if (timeLine) {
            cut.second.setText(timeMetrics.elidedText(eventBarTimeText(event, now), Qt::ElideRight,
                                                      int(right - x)));
            cut.second.setTextFormat(Qt::PlainText);
            cut.second.prepare(QTransform(), timeFont);
        }
        if (texts) {
            *texts = cut;
        }
    } else {
        cut = **texts;
    }
    const QFontMetricsF titleMetrics(titleFont);
    p.setFont(titleFont);
    p.setPen(foreground);
    p.drawStaticText(QPointF(x, y + (titleHeight - titleMetrics.height()) / 2), cut.first);
    if (timeLine) {
        const QFontMetricsF timeMetrics(timeFont);
        p.setFont(timeFont);
        p.setPen(withAlpha(foreground, 0.75));
        p.drawStaticText(QPointF(x, y + titleHeight + (timeHeight - timeMetrics.height()) / 2),
                         cut.second);
    }
}
}  // namespace welmora::fleet
