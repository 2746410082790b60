/*
 * Takes a form's button row through one save at a time. A click on the save button only emits
 * saveClicked; whoever listens calls save(), which locks the row, awaits the creation, then either
 * pops the dialog or ends in showFailure. The error box is held by a plain pointer, so it must
 * still exist when a save starts or fails.
 */
#include "fleet/ui/FormActions.h"

#include "fleet/ui/FormErrorBox.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace welmora::fleet {

FormActions::FormActions(const QString& saveLabel, const QString& namePrefix, QString failurePrefix,
                         FormErrorBox* error, QWidget* parent)
    : QWidget(parent),
      saveLabel_(saveLabel),
      failurePrefix_(std::move(failurePrefix)),
      error_(error)
{
    auto* buttons = new QHBoxLayout(this);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Anuluj"));
    cancel_->setObjectName(namePrefix + QStringLiteral("Cancel"));
    views::theme::setVariant(cancel_, "text");
    save_ = new QPushButton(saveLabel_);
    save_->setObjectName(namePrefix + QStringLiteral("Save"));
    views::theme::setVariant(save_, "filled");
    // Pins the width measured with the label in place, so the button does not shrink when
    // setSaving empties its text.
    save_->setMinimumWidth(save_->sizeHint().width());
    saveBusy_ = new views::ButtonBusyIcon(save_, views::theme::colors::onAccent);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    connect(cancel_, &QPushButton::clicked, this, [this] { views::popNoResult(this); });
    connect(save_, &QPushButton::clicked, this, &FormActions::saveClicked);
}

void FormActions::setSaving(bool saving)
{
    saving_ = saving;
    cancel_->setEnabled(!saving);
    save_->setEnabled(!saving);
    save_->setText(saving ? QString() : saveLabel_);
    saveBusy_->setBusy(saving);
    // Only the start of a save clears the old message; unlocking leaves the box as it is.
    if (saving) {
        error_->setError(std::nullopt);
    }
}

// Unlocks the row before looking at the failure, so a null one still leaves the buttons usable.
void FormActions::showFailure(std::exception_ptr failure)
{
    setSaving(false);
    if (!failure) {
        return;
    }
    // An exception_ptr cannot be inspected directly, so it is rethrown to pick the text by type.
    try {
        std::rethrow_exception(failure);
    } catch (const store::DomainValidationException& e) {
        error_->setError(e.message());
    } catch (...) {
        error_->setError(failurePrefix_ + store::userErrorTextLogged(std::current_exception()));
    }
}

}  // namespace welmora::fleet
