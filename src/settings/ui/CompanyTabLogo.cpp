/*
 * Treats a picked or removed logo as an unsaved edit of the form. shownLogo_ is the path on
 * display and pickedLogo_ is set only while that path is a file chosen since the last load or
 * save. pickLogo and removeLogo change the two and call refresh(), which reaches refreshLogo() and
 * tells listeners through stateChanged. No file is copied or deleted in these methods.
 */
#include "settings/ui/CompanyTab.h"

#include "services/AppServices.h"
#include "services/PictureFiles.h"
#include "settings/core/CompanyProfileRules.h"
#include "settings/ui/LogoPreview.h"
#include "settings/ui/SettingsSections.h"
#include "settings/ui/SettingsText.h"
#include "store/files/StoredPath.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/DangerButtons.h"
#include "views/widgets/SurfaceCard.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The company's logo on the tab "Firma": its card, what it shows, the pick
// and the removal; the fields and the save are in CompanyTab.cpp.

namespace welmora::settings {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

// The 2 MB is plain text here and in the hint of buildLogoCard, while the check uses
// kMaxLogoBytes; a new limit has to be entered in all three places.
const QString kLogoTooLarge =
    QStringLiteral("Plik jest większy niż 2 MB — wybierz mniejszy obraz.");
const QString kLogoDialogTitle = QStringLiteral("Wybierz logo firmy");
const QString kLogoFilter = QStringLiteral("Obrazy (*.png *.jpg *.jpeg)");

}  // namespace

// Leaves the title and the pick button without text and the preview without a file; refreshLogo()
// fills them in, for the first time at the end of the constructor.
views::SurfaceCard* CompanyTab::buildLogoCard()
{
    auto* logo = card();
    auto* logoRow = new QHBoxLayout;
    logoRow->setSpacing(16);
    logoPreview_ = new LogoPreview(services_.thumbnails, nullptr);
    logoRow->addWidget(logoPreview_, 0, Qt::AlignVCenter);
    auto* logoTexts = new QVBoxLayout;
    logoTexts->setSpacing(4);
    logoTitle_ = views::theme::makeLabel(QString(), TextRole::titleMedium);
    logoTitle_->setObjectName(QStringLiteral("logoTitle"));
    logoTexts->addWidget(logoTitle_);
    QLabel* logoHint = paragraph(QStringLiteral("Pojawi się w nagłówku każdego protokołu PDF. "
                                                "Zalecany format: PNG z przezroczystym tłem, do "
                                                "2 MB."),
                                 TextRole::bodySmall);
    logoTexts->addWidget(logoHint);
    logoRow->addLayout(logoTexts, 1);
    logoPickButton_ = new QPushButton;
    logoPickButton_->setObjectName(QStringLiteral("logoPickButton"));
    views::theme::setVariant(logoPickButton_, "outlined");
    logoPickButton_->setCursor(Qt::PointingHandCursor);
    logoPickButton_->setIcon(views::icons::icon(Glyph::image, c::text, 16));
    logoPickButton_->setIconSize(QSize(16, 16));
    connect(logoPickButton_, &QPushButton::clicked, this,
            [this] { views::spawn(this, pickLogo()); });
    logoRow->addWidget(logoPickButton_, 0, Qt::AlignVCenter);
    logoRemoveButton_ = views::makeDangerTextButton(QStringLiteral("Usuń"));
    logoRemoveButton_->setObjectName(QStringLiteral("logoRemoveButton"));
    connect(logoRemoveButton_, &QPushButton::clicked, this, [this] { removeLogo(); });
    logoRow->addWidget(logoRemoveButton_, 0, Qt::AlignVCenter);
    logo->body()->addLayout(logoRow);
    return logo;
}

void CompanyTab::refreshLogo()
{
    const bool shown = shownLogo_.has_value();
    logoTitle_->setText(shown ? QStringLiteral("Logo wybrane")
                              : QStringLiteral("Nie wybrano logo"));
    logoPickButton_->setText(shown ? QStringLiteral("Zmień") : QStringLiteral("Wybierz plik"));
    logoRemoveButton_->setVisible(shown);
    // The logo stays as it is while a save stores it.
    logoPickButton_->setEnabled(!saving_);
    logoRemoveButton_->setEnabled(!saving_);
    // A file just picked is shown where it is; a stored one only inside the support directory.
    QString preview;
    if (shown) {
        // After a pick both members hold the same path, which is used as it is. After a load or
        // save pickedLogo_ is empty, the two differ, and the path is resolved against dataDir.
        preview = pickedLogo_ == shownLogo_
                      ? *shownLogo_
                      : store::resolveStoredPath(services_.seams.dataDir, *shownLogo_);
    }
    logoPreview_->setFile(preview);
}

QCoro::Task<void> CompanyTab::pickLogo()
{
    QPointer<CompanyTab> self(this);
    std::optional<QString> picked =
        co_await services_.seams.fileDialogs->openFile(this, kLogoDialogTitle, kLogoFilter);
    // Covers a tab destroyed while the dialog was open and a dialog closed without a choice; the
    // logo stays as it was.
    if (!self || !picked) {
        co_return;
    }
    const QFileInfo file(*picked);
    // A file of exactly kMaxLogoBytes passes. A missing file has size 0 and passes as well, which
    // leaves it to the next check.
    if (file.size() > kMaxLogoBytes) {
        showMessage(kLogoTooLarge);
        co_return;
    }
    // What photo import refuses is no logo either: an empty file, or one that
    // no image reader recognises whatever its name.
    if (const std::optional<QString> refusal = services::notAPictureRefusal(*picked)) {
        showMessage(*refusal);
        co_return;
    }
    // Both get the same path, since refreshLogo() recognises a fresh pick by their equality.
    shownLogo_ = *picked;
    pickedLogo_ = *picked;
    refresh();
}

// Drops a fresh pick too, without going back to the stored logo. remembered_ is untouched, so the
// form turns dirty if a logo was stored, and discardChanges can bring it back.
void CompanyTab::removeLogo()
{
    shownLogo_.reset();
    pickedLogo_.reset();
    refresh();
}

}  // namespace welmora::settings
