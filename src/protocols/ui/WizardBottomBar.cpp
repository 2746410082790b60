/*
 * Lays out the wizard's bottom row once and afterwards only adjusts it: showState() derives the
 * buttons' texts, visibility and enabled state from the state passed in. No copy of that state is
 * kept and nothing here listens for its changes, so the owner has to call showState() again after
 * a change. Clicks leave as signals and alter nothing in the bar itself.
 */
#include "protocols/ui/WizardBottomBar.h"

#include "protocols/core/ProtocolWizardState.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace welmora::protocols {

namespace c = views::theme::colors;
using views::icons::Glyph;

WizardBottomBar::WizardBottomBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wizardBottomBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 13, 24, 12);
    row->setSpacing(12);
    back_ = new QPushButton(QStringLiteral("Anuluj"));
    back_->setObjectName(QStringLiteral("wizardBack"));
    views::theme::setVariant(back_, "outlined");
    back_->setCursor(Qt::PointingHandCursor);
    row->addWidget(back_);
    row->addStretch(1);
    hint_ = views::theme::makeLabel(QStringLiteral("Wybierz klienta i pojazd, aby przejść dalej."),
                                    views::theme::TextRole::bodySmall);
    hint_->setObjectName(QStringLiteral("wizardNextHint"));
    hint_->setFont(views::theme::fontPx(12.5));
    views::theme::setTone(hint_, "muted");
    hint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hint_->setMinimumWidth(0);
    // Ignored lets the hint shrink below the width of its text, so a narrow window squeezes the
    // hint and not the buttons.
    hint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(hint_, 1);
    next_ = new QPushButton(QStringLiteral("Dalej"));
    next_->setObjectName(QStringLiteral("wizardNext"));
    views::theme::setVariant(next_, "filled");
    next_->setCursor(Qt::PointingHandCursor);
    next_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the label
    next_->setIconSize(QSize(16, 16));
    nextBusy_ = new views::ButtonBusyIcon(next_, c::onAccent, 16, 2);
    // Set before the minimum width is measured below, so that the measure takes in the arrow as
    // well as the label.
    nextBusy_->setIdleIcon(views::icons::icon(Glyph::arrowRight, c::onAccent, 16));
    // The spinner takes the label's place without changing the button's width.
    next_->setMinimumWidth(next_->sizeHint().width());
    row->addWidget(next_);
    connect(back_, &QPushButton::clicked, this, &WizardBottomBar::backClicked);
    connect(next_, &QPushButton::clicked, this, &WizardBottomBar::nextClicked);
}

void WizardBottomBar::showState(const ProtocolWizardState& state)
{
    const int step = state.step();
    // Step 1 of a return counts as a first step for going back, so the button reads "Anuluj"
    // there, while step 1 of an issue reads "Wstecz".
    const bool leavesOnBack = step == 0 || (state.isReturn() && step == 1);
    back_->setText(leavesOnBack ? QStringLiteral("Anuluj") : QStringLiteral("Wstecz"));
    back_->setEnabled(!state.isBusy() && !state.isStepBusy() && !state.isLeaving());
    const bool hasNext = step < 3;
    next_->setVisible(hasNext);
    next_->setEnabled(state.canGoNext());
    // On step 3 "Dalej" is hidden, so a busy state there starts no spinner.
    const bool busy = state.isBusy() && hasNext;
    nextBusy_->setBusy(busy);
    next_->setText(busy ? QString() : QStringLiteral("Dalej"));
    hint_->setVisible(step == 0 && state.missingParties());
}

void WizardBottomBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), c::surface);
    // Painted after the surface, which would otherwise cover this one-pixel line.
    p.fillRect(QRect(0, 0, width(), 1), c::border);
}

}  // namespace welmora::protocols
