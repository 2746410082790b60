/*
 * Paints a rounded box whose fill and border colours both come from the tone, looked up at each
 * paint; setTone repaints only on a real change.
 */
#include "views/widgets/Callout.h"

#include <QPainter>
#include <QPainterPath>

namespace welmora::views {

Callout::Callout(StatusTone tone, qreal radius, qreal edgeAlpha, QWidget* parent)
    : QWidget(parent), tone_(tone), radius_(radius), edgeAlpha_(edgeAlpha)
{
}

void Callout::setTone(StatusTone tone)
{
    if (tone != tone_) {
        tone_ = tone;
        update();
    }
}

void Callout::paintEvent(QPaintEvent*)
{
    const ToneColors colours = toneColors(tone_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Half a pixel in, the 1 px border lies on whole pixels and isn't cut at the widget's edge.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    p.fillPath(box, colours.fill);
    QColor edge = colours.foreground;
    edge.setAlphaF(static_cast<float>(edgeAlpha_));
    p.setPen(QPen(edge, 1));
    p.drawPath(box);
}

}  // namespace welmora::views
