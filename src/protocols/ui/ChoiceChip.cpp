/*
 * Paints a pill-shaped button whose look follows two values: selected_, which flips at once, and
 * amount_, which an animation moves between 0 and 1. setSelected() changes the first and starts
 * the second; each animation step stores its value and asks for a repaint. Fill and border are
 * blended by amount_, while the font weight, the check and the width follow selected_ directly.
 */
#include "protocols/ui/ChoiceChip.h"

#include "views/theme/FocusRing.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace welmora::protocols {

namespace colors = views::theme::colors;

namespace {

constexpr int kPadX = 12;
constexpr int kHeight = 32;
constexpr int kCheck = 13;
constexpr int kCheckGap = 6;

// Blends each channel in a straight line, alpha included: t = 0 gives a, t = 1 gives b, and 0.2 to
// 0.6 at t = 0.5 gives 0.4.
QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

ChoiceChip::ChoiceChip(const QString& label, Look look, QWidget* parent)
    : QAbstractButton(parent), look_(look), animation_(new QVariantAnimation(this))
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab only; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    animation_->setDuration(200);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        amount_ = value.toReal();
        update();
    });
}

void ChoiceChip::setSelected(bool selected)
{
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    // The size hint depends on selected_ through the check or the heavier font, so the layout has
    // to ask again.
    updateGeometry();
    animation_->stop();
    // An animation nobody can see is skipped and the end value is set directly.
    if (!isVisible()) {
        amount_ = selected ? 1 : 0;
        update();
        return;
    }
    // Starts from the current amount, so a chip switched back at 0.6 runs from 0.6 to 0 without a
    // jump.
    animation_->setStartValue(amount_);
    animation_->setEndValue(selected ? 1.0 : 0.0);
    animation_->start();
}

QFont ChoiceChip::labelFont() const
{
    // The filled look has one weight in both states; the outlined one changes.
    const bool semiBold = look_ == Look::filled || selected_;
    return views::theme::fontPx(13, semiBold ? QFont::DemiBold : QFont::Normal);
}

QSize ChoiceChip::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    // Rounded up so the label is not cut: an advance of 50.3 gives 24 + 51 = 75, and a selected
    // filled chip adds 19 for the check and its gap, making 94.
    int width = kPadX * 2 + static_cast<int>(std::ceil(fm.horizontalAdvance(text())));
    if (look_ == Look::filled && selected_) {
        width += kCheck + kCheckGap;
    }
    return {width, kHeight};
}

void ChoiceChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so a border 1 px wide falls on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;

    QColor fill;
    QColor border;
    QColor label;
    qreal borderWidth = 1;
    if (look_ == Look::filled) {
        fill = mix(colors::surface, colors::accentFill, amount_);
        border = mix(colors::outlineBorder, colors::accentFill, amount_);
        label = mix(colors::text, colors::onAccent, amount_);
    } else {
        fill = colors::surface;
        border = mix(colors::outlineBorder, colors::accent, amount_);
        label = selected_ ? colors::text : colors::textSecondary;
        borderWidth = 1 + 0.4 * amount_;
    }
    if (hovered_ && !selected_) {
        fill = fill.lighter(125);
    }
    // Comes after the look's own colours because it replaces the border they set.
    if (views::showsFocusRing(this)) {
        border = colors::accent;
        borderWidth = 2;
    }
    p.setPen(QPen(border, borderWidth));
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);

    qreal x = kPadX;
    if (look_ == Look::filled && selected_) {
        const QRectF check(x, (height() - kCheck) / 2.0, kCheck, kCheck);
        views::icons::paint(p, check, views::icons::Glyph::check, colors::onAccent, true);
        x += kCheck + kCheckGap;
    }
    p.setFont(labelFont());
    p.setPen(label);
    // Starts after the check, if there is one, and is one pixel wider than the room between the
    // paddings, as slack for the label.
    p.drawText(QRectF(x, 0, width() - x - kPadX + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

void ChoiceChip::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChoiceChip::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace welmora::protocols
