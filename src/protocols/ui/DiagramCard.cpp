/*
 * Frames one damage diagram in a white card with a soft shadow, centred in the width available.
 * The diagram holds the current view, and the sizes here are worked out from it. relayout() turns
 * the widget's width into a drawing size, fixes the height to match and places the diagram over
 * the card that paintEvent() draws.
 */
#include "protocols/ui/DiagramCard.h"

#include "protocols/core/DamageGeometry.h"
#include "protocols/ui/DamageDiagram.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace welmora::protocols {

DiagramCard::DiagramCard(DamageView view, QWidget* parent)
    : QWidget(parent), diagram_(new DamageDiagram(view, this))
{
    setObjectName(QStringLiteral("damageDiagramCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    relayout();
}

void DiagramCard::setView(DamageView view)
{
    diagram_->setView(view);
    // Must follow the change of view, since the sizes are read back from the diagram.
    relayout();
}

QSize DiagramCard::sizeHint() const
{
    const QSizeF natural = naturalSize();
    return {static_cast<int>(std::ceil(natural.width())) + 2 * kPadding, height()};
}

QRectF DiagramCard::cardRect() const
{
    const QSizeF drawing = drawingSize(width());
    const qreal w = drawing.width() + 2 * kPadding;
    return QRectF((width() - w) / 2, 0, w, drawing.height() + 2 * kPadding);
}

void DiagramCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect().adjusted(2, 1, -2, -3);
    // A soft shadow under the card, then the card.
    for (int i = 3; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 22));
        p.drawRoundedRect(card.adjusted(-i * 0.5, 0, i * 0.5, i), 6 + i, 6 + i);
    }
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0xD5, 0xDA, 0xE2), 1));
    p.drawRoundedRect(card, 6, 6);
}

QSizeF DiagramCard::naturalSize() const
{
    const DamageView view = diagram_->view();
    // The huge width limit leaves the panel height to decide the size.
    return cardDrawingSize(damageViewAspectRatio(view), damageViewPanelHeight(view), 1e9);
}

QSizeF DiagramCard::drawingSize(int holderWidth) const
{
    const DamageView view = diagram_->view();
    return cardDrawingSize(damageViewAspectRatio(view), damageViewPanelHeight(view),
                           holderWidth - 2 * kPadding - 4);
}

void DiagramCard::relayout()
{
    const QSizeF drawing = drawingSize(std::max(width(), 1));
    const int h = static_cast<int>(std::ceil(drawing.height())) + 2 * kPadding + 4;
    // A matching height alone is not enough: the minimum must match too, or the height is not
    // fixed yet.
    if (height() != h || minimumHeight() != h) {
        setFixedHeight(h);
    }
    diagram_->setDrawingSize(drawing);
    const QRectF card = cardRect();
    // Subtracting the bleed lines up the drawing itself with the padding, while the diagram's
    // margin for pins extends outwards.
    diagram_->move(static_cast<int>(std::lround(card.left())) + kPadding - DamageDiagram::kPinBleed,
                   kPadding - DamageDiagram::kPinBleed);
    update();
}

}  // namespace welmora::protocols
