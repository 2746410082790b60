/*
 * Draws a square tile by hand: the constructor fixes the size and stores the glyph, radius and
 * fill, and paintEvent uses them on each repaint.
 */
#include "views/widgets/IconBox.h"

#include "views/theme/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>

namespace welmora::views {

IconBox::IconBox(icons::Glyph glyph, int size, int radius, int iconSize, QColor fill,
                 QWidget* parent)
    : QWidget(parent), glyph_(glyph), radius_(radius), iconSize_(iconSize), fill_(fill)
{
    setFixedSize(size, size);
}

void IconBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Half a pixel in on each side keeps the 1 px border inside the widget and on whole pixels, so
    // it stays sharp.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    p.fillPath(box, fill_);
    p.setPen(QPen(theme::colors::border, 1));
    p.drawPath(box);
    // Serves both axes as the widget is square: 40 with a 20 icon gives 10.
    const double inset = (width() - iconSize_) / 2.0;
    icons::paint(p, QRectF(inset, inset, iconSize_, iconSize_), glyph_,
                 theme::colors::textSecondary);
}

}  // namespace welmora::views
