/*
 * Paints a rounded card background with a thin outline behind whatever is added to its body
 * layout.
 */
#include "shell/dashboard/FramedBox.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;

FramedBox::FramedBox(QWidget* parent) : QWidget(parent), body_(new QVBoxLayout(this))
{
    // Keeps the content off the 1 px outline, which child widgets would otherwise paint over.
    body_->setContentsMargins(1, 1, 1, 1);
    body_->setSpacing(0);
}

void FramedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inward, the centred 1 px pen covers whole pixels and is not cut off at the
    // edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), views::theme::cardRadius,
                         views::theme::cardRadius);
    p.fillPath(shape, c::card);
    p.setPen(QPen(c::border, 1));
    p.drawPath(shape);
}

}  // namespace welmora::shell
