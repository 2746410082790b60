/*
 * Shows a person's initials in a circle, with an optional tick badge. The widget keeps only the
 * initials, not the name, and its setters just ask for a repaint. The circle itself is drawn by a
 * static method, which other painting code can call without making a widget; paintEvent calls it
 * too and then adds the badge on top.
 */
#include "views/widgets/InitialsAvatar.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/TextHelpers.h"

#include <QPainter>
#include <QPainterPath>

namespace welmora::views {

InitialsAvatar::InitialsAvatar(const QString& name, int size, bool checked, QWidget* parent)
    : QWidget(parent), initials_(initialsOf(name)), size_(size), checked_(checked)
{
    setObjectName(QStringLiteral("initialsAvatar"));
    // One pixel more, for the check badge that passes the circle's edge.
    setFixedSize(size + 1, size + 1);
}

void InitialsAvatar::setName(const QString& name)
{
    // Names that shorten to the same initials cause no repaint.
    const QString initials = initialsOf(name);
    if (initials != initials_) {
        initials_ = initials;
        update();
    }
}

void InitialsAvatar::setChecked(bool checked)
{
    checked_ = checked;
    update();
}

void InitialsAvatar::paint(QPainter& p, const QPointF& topLeft, const QString& initials, int size)
{
    // The caller's pen, brush and font come back at the restore below, as the painter may not be
    // ours.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(topLeft, QSizeF(size, size));
    p.setPen(Qt::NoPen);
    p.setBrush(theme::colors::accentContainer);
    p.drawEllipse(circle);
    p.setPen(theme::colors::accent);
    p.setFont(theme::fontPx(0.38 * size, QFont::Bold));
    p.drawText(circle, Qt::AlignCenter, initials);
    p.restore();
}

void InitialsAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QPointF(0, 0), initials_, size_);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size_;

    if (!checked_) {
        return;
    }
    // The badge's edge meets the avatar's edge and passes it by 1.
    const qreal d = 0.42 * s;
    // At size 40 the badge is 16.8 across and runs from 24.2 to 41, the full width of the widget.
    const QRectF badge(s - d + 1, s - d + 1, d, d);
    p.setPen(QPen(theme::colors::card, 1.6));
    p.setBrush(theme::colors::success);
    // Half of the 1.6 pen, so that the outline stays within the badge.
    p.drawEllipse(badge.adjusted(0.8, 0.8, -0.8, -0.8));
    const qreal m = 0.24 * s;
    const QPointF c = badge.center();
    QPainterPath tick;
    tick.moveTo(c.x() - m * 0.45, c.y() + m * 0.02);
    tick.lineTo(c.x() - m * 0.12, c.y() + m * 0.33);
    tick.lineTo(c.x() + m * 0.48, c.y() - m * 0.3);
    // The stroke grows with the size (1.8 at 40) but never gets thinner than 1.2.
    p.setPen(QPen(Qt::white, std::max(1.2, s * 0.045), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

}  // namespace welmora::views
