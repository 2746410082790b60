/*
 * Picks a colour for a fleet status and paints a checkable, pill-shaped button in it. The checked
 * state kept by QAbstractButton decides at each paint between the tinted and the plain look, so
 * there is no second flag to keep in step.
 */
#include "fleet/ui/StatusChip.h"

#include "views/theme/FocusRing.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QPainter>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

QColor chipColor(std::optional<VehicleFleetStatus> status)
{
    if (!status) {
        return c::textMuted;
    }
    switch (*status) {
    case VehicleFleetStatus::available:
        return c::success;
    case VehicleFleetStatus::issued:
        return c::accent;
    case VehicleFleetStatus::reserved:
        return QColor(0x93, 0xC5, 0xFD);
    case VehicleFleetStatus::service:
        return c::warning;
    case VehicleFleetStatus::unavailable:
        break;
    }
    return c::error;
}

StatusChip::StatusChip(const QString& text, QColor color, bool selected, QWidget* parent)
    : QAbstractButton(parent), color_(color)
{
    setText(text);
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setFont(views::theme::font(TextRole::labelLarge));
}

void StatusChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the 1 px border whole inside the widget and on pixel
    // centres.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = isChecked() ? color_ : c::card;
    if (isChecked()) {
        fill.setAlphaF(0.16);
    }
    p.setPen(QPen(isChecked() ? color_ : c::border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    if (views::showsFocusRing(this)) {
        const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(c::accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QPointF(16, height() / 2.0), 3.5, 3.5);
    QFont f = font();
    f.setBold(isChecked());
    p.setFont(f);
    p.setPen(isChecked() ? c::text : c::textSecondary);
    // The text starts right of the dot, which ends at 19.5. For a label 100 px wide sizeHint()
    // gives 140, which leaves 110 here: the spare 10 px take up the extra width of the bold font
    // of a checked chip.
    p.drawText(QRectF(26, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace welmora::fleet
