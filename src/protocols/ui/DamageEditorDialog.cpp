/*
 * Builds the form for one damage marker: chips for the kind, a note field with a length counter,
 * and the buttons that close it. The marker passed in fills the starting state and decides whether
 * deleting is offered. The current kind is held in kind_, which the chips change through choose(),
 * while the note stays in its field until saving reads it. Each button ends the sheet through the
 * views pop functions, and nothing is written to the store here; the caller acts on the result it
 * gets.
 */
#include "protocols/ui/DamageEditorDialog.h"

#include "protocols/core/DamageVocabulary.h"
#include "protocols/ui/ChoiceChip.h"
#include "protocols/ui/TextLimit.h"
#include "store/repositories/DamageMarkerRepository.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/DangerButtons.h"
#include "views/widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace theme = views::theme;
using store::DamageKind;

// The marker is only read during construction: its kind and note are copied into the form and no
// lambda captures it, so the caller need not keep it alive.
DamageEditorDialog::DamageEditorDialog(const std::optional<store::DamageMarker>& marker,
                                       QWidget* parent)
    : QWidget(parent), kind_(marker ? marker->kind() : DamageKind::scratch)
{
    setObjectName(QStringLiteral("damageEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    title_ = theme::makeLabel(
        marker ? QStringLiteral("Popraw uszkodzenie") : QStringLiteral("Co tu jest uszkodzone?"),
        theme::TextRole::dialogTitle, this);
    title_->setObjectName(QStringLiteral("damageEditorTitle"));
    column->addWidget(title_);
    column->addSpacing(16);

    auto* chips = new QWidget(this);
    auto* wrap = new views::WrapLayout(chips, 8, 8);
    // Chips are appended in the order of kDamageKinds, while choose() and kindChip() use the enum
    // value as the index. The two must agree: the kind with value 2 has to be the third entry, or
    // a press would highlight the wrong chip.
    for (DamageKind kind : kDamageKinds) {
        auto* chip = new ChoiceChip(damageKindLabel(kind), ChoiceChip::Look::filled, chips);
        chip->setObjectName(QStringLiteral("damageKindChip_") + store::enumName(kind));
        chip->setSelected(kind == kind_);
        connect(chip, &QAbstractButton::clicked, this, [this, kind] { choose(kind); });
        wrap->addWidget(chip);
        chips_ << chip;
    }
    column->addWidget(chips);
    column->addSpacing(16);

    QLabel* caption =
        theme::makeLabel(QStringLiteral("Opis (opcjonalnie)"), theme::TextRole::bodySmall, this);
    column->addWidget(caption);
    column->addSpacing(6);
    note_ = new QLineEdit(this);
    note_->setObjectName(QStringLiteral("damageNoteField"));
    note_->setPlaceholderText(QStringLiteral("np. rysa ok. 4 cm, do polerowania"));
    note_->setAccessibleName(QStringLiteral("Opis (opcjonalnie)"));
    if (marker && marker->note()) {
        note_->setText(*marker->note());
    }
    caption->setBuddy(note_);
    column->addWidget(note_);
    // The repository stores no longer note; the field takes no more.
    note_->setMaxLength(store::DamageMarkerRepository::kNoteLimit);
    QLabel* counter = makeLengthCounter(note_, store::DamageMarkerRepository::kNoteLimit, this);
    counter->setObjectName(QStringLiteral("damageNoteCount"));
    column->addSpacing(4);
    column->addWidget(counter);
    column->addSpacing(16);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // delete_ stays null for a new marker, so users of deleteButton() must allow for that.
    if (marker) {
        delete_ = views::makeDangerTextButton(QStringLiteral("Usuń"));
        delete_->setParent(this);
        delete_->setObjectName(QStringLiteral("damageDeleteButton"));
        delete_->setIcon(views::icons::icon(views::icons::Glyph::trash, theme::colors::error, 16));
        connect(delete_, &QPushButton::clicked, this, [this] {
            views::popWith(this, DamageEditorResult{kind_, std::nullopt, true});
        });
        buttons->addWidget(delete_);
    }
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Anuluj"), this);
    cancel_->setObjectName(QStringLiteral("damageCancelButton"));
    theme::setVariant(cancel_, "text");
    connect(cancel_, &QPushButton::clicked, this, [this] { views::popNoResult(this); });
    buttons->addWidget(cancel_);
    save_ = new QPushButton(marker ? QStringLiteral("Zapisz") : QStringLiteral("Dodaj"), this);
    save_->setObjectName(QStringLiteral("damageSaveButton"));
    save_->setDefault(true);
    theme::setVariant(save_, "filled");
    connect(save_, &QPushButton::clicked, this, [this] {
        // An empty field gives an empty string here, not an absent note; only the delete result
        // leaves the note unset.
        views::popWith(this, DamageEditorResult{kind_, note_->text(), false});
    });
    buttons->addWidget(save_);
    column->addLayout(buttons);
    column->addStretch(1);
}

// QList::value gives null for an index outside the list, so a kind without a chip yields null.
ChoiceChip* DamageEditorDialog::kindChip(DamageKind kind) const
{
    return chips_.value(static_cast<int>(kind));
}

// Sets every chip anew instead of only the pressed one, which clears the former choice and keeps a
// chip selected when it is pressed again.
void DamageEditorDialog::choose(DamageKind kind)
{
    kind_ = kind;
    for (int i = 0; i < chips_.size(); ++i) {
        chips_[i]->setSelected(static_cast<int>(kind) == i);
    }
}

}  // namespace welmora::protocols
