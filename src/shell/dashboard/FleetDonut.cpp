/*
 * Paints a ring chart with a total in its middle: a track, four short ticks, one arc per segment
 * and a caption. setFigures() stores the data and asks for a repaint, and paintEvent() passes
 * progress() to donutArcs(), so the arcs follow the base class's animation.
 */
#include "shell/dashboard/FleetDonut.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace welmora::shell {

namespace c = views::theme::colors;

FleetDonut::FleetDonut(QWidget* parent) : GrowingChart(kDurationMs, parent)
{
    setObjectName(QStringLiteral("fleetDonut"));
    setFixedSize(kSide, kSide);
    setAccessibleName(QStringLiteral("Stan floty"));
}

void FleetDonut::setFigures(const std::vector<DonutSegment>& segments, int total, QStringList names)
{
    names_ = std::move(names);
    // The names are not painted, so a change in them alone is stored without a repaint.
    if (segments != segments_ || total != total_) {
        segments_ = segments;
        total_ = total;
        update();
    }
}

void FleetDonut::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    // The 16 px pen is centred on the ellipse, so the radius gives up 8 px: a side of 144 gives r
    // = 64 and a stroke from 56 to 72.
    const qreal r = (side - 16) / 2;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF ring(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c::border, 16));
    p.drawEllipse(ring);
    p.setPen(QPen(c::card, 2.5));
    for (int i = 0; i < 4; ++i) {
        const double angle = i * std::numbers::pi / 2;
        // Clockwise from 12 o'clock with y pointing down: i = 1 gives (1, 0), the tick at 3
        // o'clock.
        const QPointF dir(std::sin(angle), -std::cos(angle));
        p.drawLine(centre + dir * (r - 9.5), centre + dir * (r + 9.5));
    }
    for (const DonutArc& arc : donutArcs(segments_, progress())) {
        p.setPen(QPen(arc.colour, 16, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts sixteenths of a degree counter-clockwise from 3 o'clock.
        const double startDeg = 90 - arc.start * 180 / std::numbers::pi;
        // Negative, because the arcs run clockwise: a quarter from the top has start 90 and sweep
        // -90 degrees, passed as 1440 and -1440.
        const double sweepDeg = -arc.sweep * 180 / std::numbers::pi;
        p.drawArc(ring, static_cast<int>(std::lround(startDeg * 16)),
                  static_cast<int>(std::lround(sweepDeg * 16)));
    }
    p.setPen(c::text);
    QFont number = views::theme::fontPx(34, QFont::ExtraBold);
    p.setFont(number);
    const QRectF numberBox(0, centre.y() - 30, width(), 40);
    p.drawText(numberBox, Qt::AlignHCenter | Qt::AlignBottom, QString::number(total_));
    p.setPen(c::textMuted);
    p.setFont(views::theme::fontPx(11.5));
    p.drawText(QRectF(0, centre.y() + 12, width(), 18), Qt::AlignHCenter | Qt::AlignTop,
               fleetDonutCaption(total_));
}

}  // namespace welmora::shell
