/*
 * Paints one slot per day as a bar or a dot over three grid lines, and offers the same slots as
 * named parts with rectangles. Both paths take their geometry from chartSlots(): painting passes
 * the current progress, while partRect() passes 1.0 and so reports the final places even during
 * the animation. setCounts() feeds both, and the first day serves only the names.
 */
#include "shell/dashboard/ActivityBarChart.h"

#include "shell/dashboard/DashboardWidgets.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/TextHelpers.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace welmora::shell {

using views::theme::withAlpha;

namespace c = views::theme::colors;

ActivityBarChart::ActivityBarChart(QWidget* parent) : GrowingChart(kDurationMs, parent)
{
    setObjectName(QStringLiteral("activityBarChart"));
    setFixedHeight(140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Protokoły dziennie — ostatnie 14 dni"));
}

void ActivityBarChart::setCounts(const DailyCounts& counts, QDate firstDay)
{
    // The date is taken even when the counts are equal, because partNames() reads it; nothing
    // painted here depends on it, so a new date alone needs no repaint.
    firstDay_ = firstDay;
    if (counts != counts_) {
        counts_ = counts;
        update();
    }
}

QStringList ActivityBarChart::partNames() const
{
    QStringList names;
    for (int i = 0; i < kChartDays; ++i) {
        const int n = counts_[size_t(i)];
        names << firstDay_.addDays(i).toString(QStringLiteral("dd.MM")) + QStringLiteral(": ") +
                     QString::number(n) + QLatin1Char(' ') +
                     views::polishPlural(n, QStringLiteral("protokół"), QStringLiteral("protokoły"),
                                         QStringLiteral("protokołów"));
    }
    return names;
}

QRect ActivityBarChart::partRect(int index) const
{
    const std::vector<ChartSlot> days = chartSlots(counts_, width(), height(), 1.0);
    if (index < 0 || index >= int(days.size())) {
        return {};
    }
    const ChartSlot& slot = days[size_t(index)];
    if (slot.bar) {
        return slot.rect.toAlignedRect();
    }
    // A dot gets a square of 8 px around its centre: one at (50, 100) gives the rectangle starting
    // at (46, 96).
    const int r = 4;
    return QRect(slot.point.toPoint() - QPoint(r, r), QSize(2 * r, 2 * r));
}

void ActivityBarChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    p.setPen(QPen(c::border, 1));
    for (int i = 1; i <= 3; ++i) {
        // The half pixel centres the 1 px pen on a pixel row, which keeps antialiasing from
        // spreading it over two: at the height of 140 the lines lie at 35.5, 70.5 and 105.5.
        const qreal y = std::floor(h * i / 4) + 0.5;
        p.drawLine(QPointF(0, y), QPointF(w, y));
    }
    for (const ChartSlot& slot : chartSlots(counts_, w, h, progress())) {
        if (!slot.bar) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(c::textMuted, 0.5));
            p.drawEllipse(slot.point, kChartDotRadius, kChartDotRadius);
            continue;
        }
        // A bar without height has nothing to fill, and skipping it also leaves out today's ring.
        if (slot.rect.height() <= 0) {
            continue;
        }
        const QColor colour = slot.today ? c::accentBlue : withAlpha(c::accent, 0.6);
        // The radius is held to the bar's height and half its width, so the corners cannot cross:
        // a bar 10 px wide and 2 px high gets 2 instead of 3.
        const qreal r = std::min<qreal>(3, std::min(slot.rect.height(), slot.rect.width() / 2));
        QPainterPath bar;
        const QRectF b = slot.rect;
        bar.moveTo(b.left(), b.bottom());
        bar.lineTo(b.left(), b.top() + r);
        bar.quadTo(b.left(), b.top(), b.left() + r, b.top());
        bar.lineTo(b.right() - r, b.top());
        bar.quadTo(b.right(), b.top(), b.right(), b.top() + r);
        bar.lineTo(b.right(), b.bottom());
        bar.closeSubpath();
        p.fillPath(bar, colour);
        if (slot.today) {
            p.setPen(QPen(withAlpha(c::accentBlue, 0.35), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(slot.point, 3.5, 3.5);
        }
    }
}

}  // namespace welmora::shell
