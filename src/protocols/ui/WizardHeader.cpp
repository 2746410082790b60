/*
 * Shows the wizard's state in a fixed frame of labels, built once in the constructor. showState()
 * refreshes everything and ends with showTexts(), which handles the chips alone and can therefore
 * also be called by itself on each keystroke. The plate and the chips are separate widgets that
 * are deleted and made again, but only when what they show has changed. The plate is tracked by
 * plate_ and plateNumber_, the chips by the texts they carry.
 */
#include "protocols/ui/WizardHeader.h"

#include "protocols/core/ProtocolWizardState.h"
#include "protocols/core/WizardRules.h"
#include "protocols/ui/WizardStepper.h"
#include "store/records/Domain.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/StatusPill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace c = views::theme::colors;
using views::icons::Glyph;

WizardHeader::WizardHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wizardHeader"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 12);
    outer->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    counter_ = views::theme::makeLabel({}, views::theme::TextRole::labelSmall);
    counter_->setObjectName(QStringLiteral("wizardStepCounter"));
    views::theme::setTone(counter_, "accent");
    texts->addWidget(counter_);
    title_ = views::theme::makeLabel({}, views::theme::TextRole::headlineSmall);
    title_->setObjectName(QStringLiteral("wizardTitle"));
    title_->setFont(views::theme::fontPx(22, QFont::ExtraBold, -0.4));
    texts->addWidget(title_);
    partiesRow_ = new QHBoxLayout;
    partiesRow_->setSpacing(10);
    parties_ = new views::ElidedLabel;
    parties_->setObjectName(QStringLiteral("wizardParties"));
    parties_->setColor(c::textSecondary);
    // The label takes whatever width the plate leaves and does not widen the header for a long
    // client name.
    parties_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    partiesRow_->addWidget(parties_, 1, Qt::AlignVCenter);
    // The row and the chips below it keep their height from the start: the
    // plate and the chips come later, and the header does not grow for them.
    const views::RegistrationPlateBadge plateProbe(QStringLiteral("WX 0000A"), true);
    parties_->setMinimumHeight(plateProbe.sizeHint().height());
    texts->addLayout(partiesRow_);
    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("wizardChips"));
    chipsRow_ = new QHBoxLayout(chips_);
    chipsRow_->setContentsMargins(0, 4, 0, 0);
    chipsRow_->setSpacing(8);
    const views::PillChip chipProbe(QStringLiteral("0 km"));
    // The height is the row's top margin of 4 plus that of one chip; the bottom margin is 0.
    chips_->setMinimumHeight(chipsRow_->contentsMargins().top() + chipProbe.sizeHint().height());
    QSizePolicy keep = chips_->sizePolicy();
    // A hidden widget otherwise drops out of the layout, and the minimum height above would count
    // for nothing while there are no chips.
    keep.setRetainSizeWhenHidden(true);
    chips_->setSizePolicy(keep);
    chips_->hide();
    texts->addWidget(chips_);
    top->addLayout(texts, 1);
    saved_ = new views::StatusPill({}, views::StatusTone::success, Glyph::checkCircle);
    saved_->setObjectName(QStringLiteral("wizardSavedPill"));
    saved_->hide();
    top->addWidget(saved_, 0, Qt::AlignTop);
    close_ = new QToolButton;
    close_->setObjectName(QStringLiteral("wizardClose"));
    views::setIconTip(close_, QStringLiteral("Zamknij kreator"));
    close_->setIcon(views::icons::icon(Glyph::close, c::textSecondary, 20));
    close_->setIconSize(QSize(20, 20));
    close_->setCursor(Qt::PointingHandCursor);
    views::theme::setVariant(close_, "icon");
    top->addWidget(close_, 0, Qt::AlignTop);
    outer->addLayout(top);
    stepper_ = new WizardStepper;
    outer->addWidget(stepper_);
    connect(close_, &QToolButton::clicked, this, &WizardHeader::closeClicked);
}

void WizardHeader::showState(const ProtocolWizardState& state)
{
    // Steps count from 0 in the state and from 1 on screen: step 0 reads "KROK 1".
    counter_->setText(QStringLiteral("KROK %1 Z %2").arg(state.step() + 1).arg(kWizardStepCount));
    title_->setText(state.isReturn() ? QStringLiteral("Zwrot pojazdu zastępczego")
                                     : QStringLiteral("Wydanie pojazdu zastępczego"));
    const QString number = state.vehicle() ? state.vehicle()->registrationNumber() : QString();
    // The number alone is not enough: a vehicle with an empty number equals the initial
    // plateNumber_, and the second test still notices that its plate has to appear, or to go once
    // the vehicle is gone.
    if (number != plateNumber_ || (state.vehicle().has_value() != (plate_ != nullptr))) {
        // Deleting the badge also takes it out of partiesRow_, and deleting a null plate_ does
        // nothing.
        delete plate_;
        plate_ = nullptr;
        if (state.vehicle()) {
            plate_ = new views::RegistrationPlateBadge(number, true);
            plate_->setObjectName(QStringLiteral("wizardPlate"));
            // Index 0 puts the plate to the left of the parties label, which is already in the
            // row.
            partiesRow_->insertWidget(0, plate_);
        }
        plateNumber_ = number;
    }
    QString line = state.draft() ? state.draft()->documentNumber()
                                 : (state.isReturn() ? QStringLiteral("Nowy zwrot")
                                                     : QStringLiteral("Nowe wydanie"));
    if (state.client()) {
        line += QStringLiteral("  ·  ") + state.client()->fullName();
    }
    parties_->setText(line);
    if (state.lastSaved()) {
        saved_->setText(
            QStringLiteral("Zapisano ") +
            state.lastSaved()->toLocal().toQDateTime().toString(QStringLiteral("HH:mm")));
        saved_->show();
    } else {
        saved_->hide();
    }
    stepper_->showStep(state.kind(), state.step());
    showTexts(state);
}

// Builds the list of texts that should be on screen, compares it with the chips that are there and
// rebuilds them only on a difference, so that typing which changes no chip leaves the widgets
// alone.
void WizardHeader::showTexts(const ProtocolWizardState& state)
{
    QStringList texts;
    // Without a vehicle there are no chips, whatever the text fields hold.
    if (state.vehicle()) {
        // Only what a save would take: a half-typed or refused mileage shows no chip.
        const std::optional<qint64> mileage = readWholeNumber(state.mileageText());
        const QString fuel = store::trimmed(state.fuelText());
        // Both tests are needed: the text must read as a whole number, and that number must not be
        // refused. A mileage read as 12500 gives "12500 km", without grouping.
        if (mileage && !state.validateMileage()) {
            texts << QString::number(*mileage) + QStringLiteral(" km");
        }
        // A fuel text over the limit gets no chip at all; it is not cut short.
        if (!fuel.isEmpty() && fuel.size() <= kFuelTextLimit) {
            texts << QStringLiteral("Paliwo: ") + fuel;
        }
    }
    QStringList shown;
    // Children come back in the order they were created, which is the order of the texts, so the
    // two lists can be compared directly.
    for (auto* chip : chips_->findChildren<views::PillChip*>(Qt::FindDirectChildrenOnly)) {
        shown << chip->text();
    }
    if (shown == texts) {
        return;
    }
    for (auto* chip : chips_->findChildren<views::PillChip*>(Qt::FindDirectChildrenOnly)) {
        delete chip;
    }
    // The deleted chips have already left the layout; this removes the stretch of the last pass,
    // which would otherwise pile up with each rebuild. takeAt() hands over the item, so it is
    // deleted here.
    while (chipsRow_->count() > 0) {
        delete chipsRow_->takeAt(0);
    }
    for (const QString& text : texts) {
        auto* chip = new views::PillChip(text, chips_);
        chip->setObjectName(QStringLiteral("wizardChip"));
        chipsRow_->addWidget(chip);
    }
    // The stretch takes the spare width and keeps the chips at the left.
    chipsRow_->addStretch(1);
    chips_->setVisible(!texts.isEmpty());
}

void WizardHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), c::surface);
    // The separator lies on the last pixel row, painted over the surface.
    p.fillRect(QRect(0, height() - 1, width(), 1), c::border);
}

}  // namespace welmora::protocols
