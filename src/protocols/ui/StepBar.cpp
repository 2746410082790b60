/*
 * Fills the bar with the surface colour and draws a one-pixel border line along its top.
 */
#include "protocols/ui/StepBar.h"

#include "views/theme/ThemeColors.h"

#include <QPainter>

namespace welmora::protocols {

namespace c = views::theme::colors;

void StepBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), c::surface);
    p.fillRect(QRect(0, 0, width(), 1), c::border);
}

}  // namespace welmora::protocols
