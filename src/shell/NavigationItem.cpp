/*
 * Lists the sidebar's entries and draws each as a button with an animated box. Selection and hover
 * decide the look of the box: a change of either goes through applyState(), which restyles icon
 * and label and starts the animation from the look now shown towards targetLook(). The animation's
 * ticks write current_, and paintEvent() turns that into opacities. A click only runs the
 * callback; the entry does not select itself, but waits for setSelected().
 */
#include "shell/NavigationItem.h"

#include "views/theme/FocusRing.h"
#include "views/theme/Motion.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace welmora::shell {

namespace colors = views::theme::colors;
using views::icons::Glyph;

namespace {

constexpr qreal kRadius = 6;
constexpr qreal kBarWidth = 2.5;
// The fill's opacity for an entry that is hovered but not selected; a selected one has 1, hovered
// or not.
constexpr qreal kHoverFill = 0.5;

}  // namespace

// An entry's position is its page index, so entries and pages have to be reordered together. The
// list is built on the first call and kept, so the reference stays valid.
const QList<NavigationEntry>& navigationEntries()
{
    static const QList<NavigationEntry> entries = {
        {QStringLiteral("Pulpit"), Glyph::dashboard},
        {QStringLiteral("Kalendarz"), Glyph::calendar},
        {QStringLiteral("Protokoły"), Glyph::protocols},
        {QStringLiteral("Klienci"), Glyph::clients},
        {QStringLiteral("Pojazdy"), Glyph::vehicles},
        {QStringLiteral("Synchronizacja"), Glyph::phoneSync},
        {QStringLiteral("Ustawienia"), Glyph::settings},
    };
    return entries;
}

NavigationItem::NavigationItem(const NavigationEntry& entry, bool selected,
                               std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent),
      entry_(entry),
      selected_(selected),
      icon_(new views::IconView(entry.glyph, colors::sidebarMuted, kIconSize, this)),
      label_(new views::ElidedLabel(entry.label, 1, this)),
      animation_(new QVariantAnimation(this))
{
    // Marked first: the text below already makes the interface a reader sees.
    views::setAccessibleSelected(this, selected);
    setText(entry.label);
    setAccessibleName(entry.label);
    // In the Tab order; a click does not take the focus from the page.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets clicks on the text reach the button beneath.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // With its width ignored, a long label is cut short by the row instead of widening the entry.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 1, Qt::AlignVCenter);

    connect(this, &QAbstractButton::clicked, this, [tap = std::move(onTap)] {
        // Calling an empty std::function would throw, so an entry without a callback does nothing.
        if (tap) {
            tap();
        }
    });

    animation_->setDuration(kAnimationMs);
    animation_->setEasingCurve(views::motion::easeOut());
    // The animated value is the progress from 0 to 1, not an opacity, so one animation serves each
    // change of look.
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        const Look to = targetLook();
        // From hovered {0.5, 0} to selected {1, 1} at t = 0.4, the fill is 0.5 + 0.5 * 0.4 = 0.7
        // and the bar 0.4.
        current_.fill = from_.fill + (to.fill - from_.fill) * t;
        current_.bar = from_.bar + (to.bar - from_.bar) * t;
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        current_ = targetLook();
        update();
    });

    applyState();
}

void NavigationItem::setSelected(bool selected)
{
    // A repeated value must not reach applyState(), which would restart a running animation.
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    views::setAccessibleSelected(this, selected);
    applyState();
}

void NavigationItem::setHovered(bool hovered)
{
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    applyState();
}

NavigationItem::Look NavigationItem::targetLook() const
{
    if (selected_) {
        return {1, 1};
    }
    return {hovered_ ? kHoverFill : 0, 0};
}

// Icon and label change at once; the box moves to its new look in the animation.
void NavigationItem::applyState()
{
    icon_->setFilled(selected_);
    icon_->setColor(selected_ ? colors::sidebarSelectedIcon : colors::sidebarMuted);
    label_->setFont(views::theme::fontPx(13.5, selected_ ? QFont::DemiBold : QFont::Medium));
    label_->setColor(selected_ ? colors::sidebarSelectedText : colors::sidebarMuted);

    // Stopped first, so that from_ takes the look now in sight. A hover left when the fill is at
    // 0.2 fades back from 0.2 instead of jumping to 0.5.
    animation_->stop();
    from_ = current_;
    // An entry out of sight, as during construction, takes its target look at once, so it does not
    // animate when it first appears.
    if (isVisible()) {
        animation_->start();
    } else {
        current_ = targetLook();
        update();
    }
}

void NavigationItem::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void NavigationItem::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void NavigationItem::paintEvent(QPaintEvent*)
{
    const bool ring = views::showsFocusRing(this);
    // An entry at rest without the focus ring has nothing to draw; icon and label are child
    // widgets and paint themselves.
    if (current_.fill <= 0 && current_.bar <= 0 && !ring) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.save();
    // The clip rounds the bar's left corners along with the fill. It is lifted again before the
    // ring is drawn.
    p.setClipPath(box);
    QColor fill = colors::sidebarItem;
    fill.setAlphaF(static_cast<float>(current_.fill));
    p.fillRect(rect(), fill);
    QColor bar = colors::accent;
    bar.setAlphaF(static_cast<float>(current_.bar));
    p.fillRect(QRectF(0, 0, kBarWidth, height()), bar);
    p.restore();
    if (ring) {
        p.setPen(QPen(colors::accent, 2));
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide reaches 1 to each side of its line, so the inset of 1 keeps the whole ring
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
}

}  // namespace welmora::shell
