/*
 * Shows a ready QR image, unscaled, in a fixed-size white box with a rounded border.
 */
#include "sync/ui/QrBox.h"

#include "views/theme/ThemeColors.h"

#include <QPainter>

namespace welmora::sync {

namespace c = views::theme::colors;

QrBox::QrBox(QImage code) : code_(std::move(code))
{
    setObjectName(QStringLiteral("pairingQr"));
    // Leaves 16 pixels on each side, matching the offset used in painting: a 300 pixel code gives
    // a 332 pixel box.
    setFixedSize(code_.width() + 32, code_.height() + 32);
}

void QrBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c::border, 1));
    p.setBrush(Qt::white);
    // The half-pixel inset puts the 1 pixel border on pixel centres, so it is drawn sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.drawImage(16, 16, code_);
}

}  // namespace welmora::sync
