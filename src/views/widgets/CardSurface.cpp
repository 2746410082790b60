/*
 * Paints a cell's card in layers, from the style option's rectangle and state: a soft shadow when
 * lifted, the fill and border, then the focus ring. The painter keeps the changed render hint, pen
 * and brush, so a caller that draws on sets its own.
 */
#include "views/widgets/CardSurface.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>

namespace welmora::views {

QRectF paintCardSurface(QPainter& painter, const QStyleOptionViewItem& option)
{
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    // As a tappable card: 1 px from the top at rest, lifted to the top.
    const QRectF card =
        QRectF(option.rect)
            .adjusted(0, (hovered || focused) ? 0 : 1, 0, (hovered || focused) ? -1 : 0);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered || focused) {
        // Four nested shapes, shifted 3 px down, with alpha 15, 12, 9 and 6; they overlap near the
        // card, so the shadow fades outwards.
        for (int i = 1; i <= 4; ++i) {
            QColor shade(0, 0, 0, 18 - i * 3);
            painter.setPen(Qt::NoPen);
            painter.setBrush(shade);
            painter.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), theme::cardRadius + i,
                                    theme::cardRadius + i);
        }
    }
    // Half a pixel in, so that the 1 px border fills whole pixels instead of blurring over two.
    const QRectF outer = card.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outer, theme::cardRadius, theme::cardRadius);
    painter.fillPath(shape, theme::colors::card);
    painter.setPen(QPen(hovered ? theme::colors::outlineBorder : theme::colors::border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    if (focused) {
        // A 2 px pen on a path 1 px inside keeps the ring within the card.
        painter.setPen(QPen(theme::colors::accent, 2));
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), theme::cardRadius, theme::cardRadius);
    }
    return card;
}

}  // namespace welmora::views
