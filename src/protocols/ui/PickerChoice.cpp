/*
 * Shows one chosen item as a row: a plate or avatar, the texts and, if allowed, a button that asks
 * for another choice. The constructor lays out the fixed parts, and setItem() fills them for each
 * new item. The leading widget and the chips are made anew only when what they draw has changed,
 * while the labels just take new text.
 */
#include "protocols/ui/PickerChoice.h"

#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/InitialsAvatar.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/StatusPill.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace c = views::theme::colors;
using views::icons::Glyph;

PickerChoice::PickerChoice(const QString& name, bool changeable, QWidget* parent)
    : QWidget(parent), name_(name)
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    label_ = new views::ElidedLabel;
    label_->setObjectName(name_ + QStringLiteral("Chosen"));
    label_->setFont(views::theme::fontPx(14.5, QFont::DemiBold));
    texts->addWidget(label_);
    tags_ = new QWidget;
    auto* tags = new QHBoxLayout(tags_);
    tags->setContentsMargins(0, 0, 0, 0);
    tags->setSpacing(8);
    // This stretch must stay the last entry, since showTags() counts on it when it clears and
    // inserts chips.
    tags->addStretch(1);
    texts->addWidget(tags_);
    subtitle_ = new views::ElidedLabel;
    subtitle_->setColor(c::textSecondary);
    texts->addWidget(subtitle_);
    row_->addLayout(texts, 1);
    row_->addWidget(
        new views::StatusPill(QStringLiteral("Wybrano"), views::StatusTone::success, Glyph::check));
    if (changeable) {
        change_ = new QPushButton(QStringLiteral("Zmień"));
        change_->setObjectName(name_ + QStringLiteral("Change"));
        views::theme::setVariant(change_, "text");
        change_->setCursor(Qt::PointingHandCursor);
        connect(change_, &QPushButton::clicked, this, &PickerChoice::changeRequested);
        row_->addWidget(change_);
    }
}

void PickerChoice::setItem(const PickerItem& item)
{
    // Both flags are worked out before item_ is overwritten and before showLeading() sets
    // leading_. A null leading_ marks the first call, which builds everything even for an item
    // equal to the empty one. With a plate, a new label alone keeps the badge.
    const bool newLeading = !leading_ || item.plate != item_.plate ||
                            (item.plate.isEmpty() && item.label != item_.label);
    const bool newTags = !leading_ || item.tags != item_.tags;
    item_ = item;
    if (newLeading) {
        showLeading();
    }
    label_->setText(item_.label);
    if (newTags) {
        showTags();
    }
    tags_->setVisible(!item_.tags.isEmpty());
    subtitle_->setText(item_.subtitle);
    // Tags win over the subtitle: an item with both shows only its chips.
    subtitle_->setVisible(item_.tags.isEmpty() && !item_.subtitle.isEmpty());
}

void PickerChoice::showLeading()
{
    // Deleting the widget also takes it out of row_, so the new one can go in at index 0.
    delete leading_;
    if (!item_.plate.isEmpty()) {
        auto* plate = new views::RegistrationPlateBadge(item_.plate, true);
        plate->setMinimumHeight(40);
        leading_ = plate;
        row_->insertWidget(0, leading_, 0, Qt::AlignVCenter);
    } else {
        leading_ = new views::InitialsAvatar(item_.label, 40, true);
        row_->insertWidget(0, leading_);
    }
    // A child added to a parent already on screen is not visible at once by itself.
    leading_->show();
}

void PickerChoice::showTags()
{
    auto* tags = static_cast<QHBoxLayout*>(tags_->layout());
    // Every item but the closing stretch is a chip; chips take no focus and no clicks.
    while (tags->count() > 1) {
        QLayoutItem* item = tags->takeAt(0);
        // takeAt() hands over the layout item but not its widget, so both are deleted.
        delete item->widget();
        delete item;
    }
    for (const QString& tag : std::as_const(item_.tags)) {
        auto* chip = new views::PillChip(tag);
        chip->setObjectName(name_ + QStringLiteral("Tag"));
        // The first tag (a make and model) may be long; it gives way to the
        // short ones after it.
        if (tags->count() == 1) {
            chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        }
        // Goes in just before the stretch: the first chip at index 0, the second at 1, which keeps
        // the order of the tags.
        tags->insertWidget(tags->count() - 1, chip);
        chip->show();
    }
}

}  // namespace welmora::protocols
