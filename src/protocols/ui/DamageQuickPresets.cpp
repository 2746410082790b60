/*
 * Offers preset markers for one view as chips under a toggle that folds them away. showFor()
 * rebuilds the chips and ties each to the marker it matches at that moment, if there is one. A
 * press only emits addPreset() or removeMarker(); the receiver changes the markers and calls
 * showFor() again to bring the chips up to date.
 */
#include "protocols/ui/DamageQuickPresets.h"

#include "protocols/ui/ChoiceChip.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/WrapLayout.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::protocols {

namespace colors = views::theme::colors;

DamageQuickPresets::DamageQuickPresets(QWidget* parent)
    : QWidget(parent), header_(new QToolButton(this)), body_(new QWidget(this))
{
    setObjectName(QStringLiteral("damageQuickPresets"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    header_->setObjectName(QStringLiteral("damagePresetsToggle"));
    header_->setText(QStringLiteral("Szybkie zaznaczanie — najczęstsze uszkodzenia"));
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setCursor(Qt::PointingHandCursor);
    views::theme::setVariant(header_, "icon");
    header_->setFont(views::theme::font(views::theme::TextRole::labelLarge));
    connect(header_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    column->addWidget(header_, 0, Qt::AlignLeft);

    body_->setObjectName(QStringLiteral("damagePresetChips"));
    new views::WrapLayout(body_, 8, 8);
    column->addWidget(body_);
    // expanded_ is already false, but this call is what hides the body and sets the first icon.
    setExpanded(false);
}

void DamageQuickPresets::setExpanded(bool expanded)
{
    expanded_ = expanded;
    body_->setVisible(expanded);
    // The chips have their places at once, for the reading order of the next Tab.
    layout()->activate();
    header_->setIcon(views::icons::icon(
        expanded ? views::icons::Glyph::chevronUp : views::icons::Glyph::chevronDown,
        colors::textSecondary, 18));
}

QList<ChoiceChip*> DamageQuickPresets::chips() const
{
    return body_->findChildren<ChoiceChip*>(Qt::FindDirectChildrenOnly);
}

void DamageQuickPresets::showFor(DamageView view, const std::vector<DamageMarker>& markers)
{
    // The chips are made again; the one that had the focus keeps it.
    const QList<ChoiceChip*> before = chips();
    int focused = -1;
    for (int i = 0; i < before.size(); ++i) {
        if (before[i]->hasFocus()) {
            focused = i;
        }
    }
    // The cast relies on the constructor having given body_ a WrapLayout.
    auto* wrap = static_cast<views::WrapLayout*>(body_->layout());
    wrap->clear();
    for (const DamagePreset& preset : damagePresetsForView(view)) {
        auto* chip = new ChoiceChip(preset.note, ChoiceChip::Look::outlined, body_);
        chip->setObjectName(QStringLiteral("damagePresetChip"));
        const std::optional<DamageMarker> found = presetMarkerOf(preset, view, markers);
        chip->setSelected(found.has_value());
        // Preset and match are copied into the handler, so what a press does is decided here and
        // stays so until the next showFor().
        connect(chip, &QAbstractButton::clicked, this, [this, preset, found] {
            if (found) {
                emit removeMarker(*found);
            } else {
                emit addPreset(preset);
            }
        });
        wrap->addWidget(chip);
    }
    // Made after the rest of the screen, the chips would join the end of the
    // focus chain: they follow the toggle instead.
    QWidget* previous = header_;
    // Links the chain pair by pair: toggle to first chip, first to second, and so on.
    for (ChoiceChip* chip : chips()) {
        QWidget::setTabOrder(previous, chip);
        previous = chip;
    }
    // Focus returns by position, not by preset: from chip 4 to a view with three chips it lands on
    // min(4, 2) = 2. With no chips nothing is focused here.
    if (focused >= 0) {
        const QList<ChoiceChip*> now = chips();
        if (!now.isEmpty()) {
            now[std::min(focused, int(now.size()) - 1)]->setFocus(Qt::OtherFocusReason);
        }
    }
}

}  // namespace welmora::protocols
