/*
 * Draws a fixed-size dashed box that acts as a button, with a camera icon above one line of label
 * text. Entering and leaving both drive one animation, whose values are stored in hoverAmount_ and
 * trigger a repaint. Painting reads that amount together with the focus state, so pointer and
 * keyboard can both light the tile.
 */
#include "protocols/ui/EmptyShotTile.h"

#include "protocols/ui/PhotoCorners.h"
#include "views/theme/FocusRing.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QPainter>
#include <QVariantAnimation>

namespace welmora::protocols {

namespace colors = views::theme::colors;
namespace icons = views::icons;

EmptyShotTile::EmptyShotTile(const QString& label, QWidget* parent)
    : QAbstractButton(parent), hover_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("emptyShotTile"));
    setText(label);
    setAccessibleName(QStringLiteral("Dodaj zdjęcie: ") + label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(132, 99);
    hover_->setDuration(140);
    connect(hover_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hoverAmount_ = v.toReal();
        update();
    });
}

void EmptyShotTile::enterEvent(QEnterEvent* event)
{
    // The fade starts from the amount reached so far, so a pointer that returns halfway does not
    // make the edge jump. At 0.6, the new run goes from 0.6 to 1.
    hover_->stop();
    hover_->setStartValue(hoverAmount_);
    // Entering a disabled tile aims at 0, so it does not light up.
    hover_->setEndValue(isEnabled() ? 1.0 : 0.0);
    hover_->start();
    QAbstractButton::enterEvent(event);
}

void EmptyShotTile::leaveEvent(QEvent* event)
{
    hover_->stop();
    hover_->setStartValue(hoverAmount_);
    hover_->setEndValue(0.0);
    hover_->start();
    QAbstractButton::leaveEvent(event);
}

void EmptyShotTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Colours switch once the amount passes one half, while the stroke grows steadily from 1.0 to
    // 1.4. Keyboard focus changes the colours alone.
    const bool lit = hoverAmount_ > 0.5 || views::showsFocusRing(this);
    const QColor edge = lit ? colors::accent : colors::outlineBorder;
    p.setPen(QPen(edge, 1.0 + 0.4 * hoverAmount_, Qt::DashLine));
    p.setBrush(colors::surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kPhotoCornerRadius,
                      kPhotoCornerRadius);
    const QRectF icon((width() - 24) / 2.0, 24, 24, 24);
    icons::paint(p, icon, icons::Glyph::camera, lit ? colors::accent : colors::textMuted);
    p.setFont(views::theme::fontPx(12.5, QFont::Medium));
    p.setPen(isEnabled() ? colors::textSecondary : colors::textMuted);
    const QString label = QFontMetrics(p.font()).elidedText(text(), Qt::ElideRight, width() - 16);
    p.drawText(QRect(8, 56, width() - 16, 20), Qt::AlignCenter, label);
}

}  // namespace welmora::protocols
