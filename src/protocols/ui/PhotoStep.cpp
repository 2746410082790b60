/*
 * Draws the photo step of the wizard from the state held in PhotoStep and starts the tasks that
 * change that state. There is no partial update: render() empties the column and build() makes the
 * controls again from photos_, busy_, loading_ and error_. A click on a slot or tile starts an
 * import or deletion task, which ends by awaiting loadPhotos(), and that replaces photos_ and
 * renders. Values that must outlast a rebuild, such as the ring's last fraction and the angle the
 * focus goes on from, are therefore members of the step and not of its controls.
 */
#include "protocols/ui/PhotoStep.h"

#include "protocols/core/ProtocolWizardState.h"
#include "protocols/ui/EmptyShotTile.h"
#include "protocols/ui/PhotoPicture.h"
#include "protocols/ui/PhotoTile.h"
#include "protocols/ui/ShotProgressRing.h"
#include "protocols/ui/StepScrollPage.h"
#include "protocols/ui/WizardStepContext.h"
#include "services/AppServices.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/IconTextButton.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TabOrder.h"
#include "views/widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

namespace welmora::protocols {

namespace theme = views::theme;
namespace colors = views::theme::colors;
namespace icons = views::icons;

namespace {

constexpr int kTileWidth = 132;
// Between a slot's photo and its "+N więcej" line.
constexpr int kMoreGap = 2;

QLabel* muted(const QString& text, QWidget* parent = nullptr)
{
    QLabel* label = theme::makeLabel(text, theme::TextRole::bodySmall, parent);
    theme::setTone(label, "muted");
    label->setWordWrap(true);
    return label;
}

// The height of an angle's slot holding photos: the picture, its caption and
// the "+N więcej" line. Every slot keeps it, empty or not, so that a photo
// arriving in one slot moves none of the rows below.
int filledSlotHeight()
{
    // Three quarters of the width: 132 gives a picture 99 px high.
    const int picture = static_cast<int>(kTileWidth * 0.75);
    const int caption = views::ElidedLabel(QStringLiteral("Ag")).sizeHint().height();
    // Measured on a throwaway label so that the theme's font counts. The number in the text does
    // not matter, as only the height of the line is used.
    QLabel* more = muted(QStringLiteral("+1 więcej"));
    const int moreLine = more->sizeHint().height();
    delete more;
    return picture + PhotoTile::kCaptionGap + caption + kMoreGap + moreLine;
}

// The holder comes back without a parent; adding it to the step's column gives it one.
QWidget* wrapOf(const std::vector<QWidget*>& items, int gap)
{
    auto* holder = new QWidget;
    auto* wrap = new views::WrapLayout(holder, gap, gap);
    for (QWidget* item : items) {
        wrap->addWidget(item);
    }
    return holder;
}

}  // namespace

// inputs_ must stay declared before issuePlacement_ in the class: members are initialised in that
// order, and the placement is worked out from the inputs already moved into place.
PhotoStep::PhotoStep(services::AppServices& services, PhotoStepInputs inputs, QWidget* parent)
    : QWidget(parent),
      services_(services),
      inputs_(std::move(inputs)),
      issuePlacement_(placeIssuePhotos(inputs_.issuePhotos))
{
    setObjectName(QStringLiteral("photoStep"));
    column_ = makeStepScrollPage(this, 1100);
    // Shows the spinner first, since loading_ starts as true; reload() then brings the photos and
    // renders again. Both need column_, so the page is made before them.
    render();
    reload();
}

namespace {

PhotoStepInputs inputsOf(const ProtocolWizardState& state)
{
    PhotoStepInputs inputs;
    if (state.draft()) {
        inputs.protocolId = state.draft()->id();
    }
    inputs.issuePhotos = state.issuePhotos();
    // Left unset for a handover, where addIssueComparison() would fall back to its own heading.
    if (state.isReturn()) {
        inputs.comparisonHeading = QStringLiteral("Stan przy wydaniu");
    }
    return inputs;
}

}  // namespace

PhotoStep::PhotoStep(const WizardStepContext& context, QWidget* parent)
    : PhotoStep(context.services, inputsOf(context.state), parent)
{
    // The first load has already been started by the other constructor. Nothing is missed by
    // connecting after it, because loadPhotos() never changes the busy state.
    connect(this, &PhotoStep::busyChanged, &context.state, &ProtocolWizardState::setStepBusy);
}

// Does not set loading_ again, so the photos already shown stay in view until the new list
// arrives.
void PhotoStep::reload()
{
    views::spawn(this, loadPhotos());
}

void PhotoStep::importPhotos(PhotoAngle angle)
{
    views::spawn(this, importTask(angle));
}

// The task takes its own copy of the photo, because it runs on after this call has returned and
// the caller's reference may be gone by then.
void PhotoStep::deletePhoto(const Photo& photo)
{
    views::spawn(this, deleteTask(photo));
}

// Signals only a real change and does not redraw. Controls read busy_ when they are built, so a
// caller that wants them enabled or disabled has to render afterwards.
void PhotoStep::setBusy(bool busy)
{
    if (busy_ != busy) {
        busy_ = busy;
        emit busyChanged(busy);
    }
}

// On failure the old photos_ stay and error_ is set. On success error_ is left as it is, so that
// the refusals gathered by importTask() are still shown after the reload that ends it.
QCoro::Task<void> PhotoStep::loadPhotos()
{
    QPointer<PhotoStep> self(this);
    std::optional<QString> failure;
    std::vector<Photo> loaded;
    const QString protocolId = inputs_.protocolId;
    try {
        std::vector<Photo> result = co_await services_.photos.getForProtocol(protocolId);
        loaded = std::move(result);
    } catch (...) {
        // The text is taken here because the exception is current only inside the handler; the
        // step itself is not touched until it is known to exist.
        failure = QStringLiteral("Nie udało się wczytać zdjęć: ") + views::currentExceptionText();
    }
    if (!self) {
        co_return;
    }
    loading_ = false;
    if (failure) {
        error_ = failure;
    } else {
        photos_ = std::move(loaded);
    }
    render();
}

void PhotoStep::render()
{
    // The focus stays with the step while its controls are made anew, and
    // goes on to its entry once they are there.
    const bool keepFocus = isVisible() && (views::hasFocusWithin(this) || views::focusIsFree(this));
    // Moved before build(), since Qt passes the focus on to some other widget when the focused one
    // is hidden. A step that is not visible, as during construction, takes no focus at all.
    if (keepFocus) {
        setFocus(Qt::OtherFocusReason);
    }
    build();
    if (keepFocus) {
        focusEntry();
    }
}

void PhotoStep::focusEntry()
{
    // The detail button is the entry when no shot is empty or a detail was just added. It is null
    // while the spinner is shown.
    QWidget* entry = detailButton_;
    if (focusAfter_ != PhotoAngle::other && !emptySlots_.empty()) {
        const auto order = [](PhotoAngle angle) {
            return std::find(kRecommendedAngles.begin(), kRecommendedAngles.end(), angle) -
                   kRecommendedAngles.begin();
        };
        // With no import to go on from, -1 lets the first empty slot match. After an import at
        // position 2 with slots 1, 4 and 7 empty, the search finds 4; with only slot 1 empty it
        // finds none and wraps to the front. This relies on emptySlots_ being in the order of
        // kRecommendedAngles.
        const auto after = focusAfter_ ? order(*focusAfter_) : -1;
        const auto next = std::find_if(emptySlots_.begin(), emptySlots_.end(),
                                       [&](const auto& slot) { return order(slot.first) > after; });
        entry = (next != emptySlots_.end() ? *next : emptySlots_.front()).second;
    }
    // Used once, so a later render starts from the first empty slot again. If the entry is missing
    // or disabled, or photos are still loading, the step itself takes the focus.
    focusAfter_.reset();
    (entry && entry->isEnabled() && !loading_ ? entry : static_cast<QWidget*>(this))
        ->setFocus(Qt::OtherFocusReason);
}

void PhotoStep::build()
{
    // These point at controls removed below, so they are cleared first; otherwise focusEntry()
    // could reach a widget that is about to be deleted.
    emptySlots_.clear();
    detailButton_ = nullptr;
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion is put off because the widget could still be inside its own click handler.
            // Hiding it takes it off the screen until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting that does not delete its widget, so
        // both are disposed of here. Spacings and stretches have no widget.
        delete item;
    }
    if (loading_) {
        auto* spinner = new views::BusyIndicator;
        column_->addWidget(spinner, 0, Qt::AlignCenter);
        column_->addStretch(1);
        return;
    }
    column_->addWidget(progressCard());
    if (error_) {
        QLabel* box = theme::makeLabel(*error_, theme::TextRole::bodyMedium);
        box->setObjectName(QStringLiteral("photoStepError"));
        box->setWordWrap(true);
        box->setStyleSheet(
            QStringLiteral(
                "QLabel { background: %1; color: %2; border-radius: 6px; padding: 10px 12px; }")
                .arg(colors::dangerContainer.name(), colors::error.name()));
        column_->addWidget(box);
    }

    const auto byAngle = photosByAngle(photos_);
    column_->addWidget(new views::SectionTitle(QStringLiteral("Ujęcia pojazdu")));
    std::vector<QWidget*> shots;
    for (PhotoAngle angle : kRecommendedAngles) {
        // Looked up with find() because an angle without photos may have no entry; it still gets a
        // slot, with an empty list.
        const auto found = byAngle.find(angle);
        const auto issue = issuePlacement_.besideSlot.find(angle);
        shots.push_back(angleSlot(
            angle, found == byAngle.end() ? std::vector<Photo>{} : found->second,
            issue == issuePlacement_.besideSlot.end() ? std::nullopt
                                                      : std::optional<Photo>(issue->second)));
    }
    column_->addWidget(wrapOf(shots, 12));

    addDetailPhotos(byAngle);
    addIssueComparison();
    column_->addStretch(1);
}

void PhotoStep::addDetailPhotos(const std::map<PhotoAngle, std::vector<Photo>>& byAngle)
{
    column_->addSpacing(8);
    column_->addWidget(new views::SectionTitle(QStringLiteral("Dodatkowe zdjęcia")));
    auto* detailRow = new QWidget;
    auto* row = new QHBoxLayout(detailRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    std::function<void()> addDetail;
    // While the step is busy the button gets an empty function. As build() decides this, the
    // action comes back only with the next render.
    if (!busy_) {
        addDetail = [this] {
            importPhotos(PhotoAngle::other);
        };
    }
    auto* detailButton = new views::IconTextButton(
        icons::Glyph::plus, QStringLiteral("Dodaj zdjęcie szczegółu"), addDetail);
    detailButton->setObjectName(QStringLiteral("addDetailPhoto"));
    detailButton_ = detailButton;
    row->addWidget(detailButton);
    row->addWidget(muted(QStringLiteral("Np. zbliżenie rysy, wgniecenia albo uszkodzonej felgi.")),
                   1);
    column_->addWidget(detailRow);
    if (const auto details = byAngle.find(PhotoAngle::other); details != byAngle.end()) {
        std::vector<QWidget*> tiles;
        for (const Photo& photo : details->second) {
            // The callback holds its own copy of the photo, as the map it comes from lives only as
            // long as build().
            tiles.push_back(
                new PhotoTile(photo, services_, kTileWidth, [this, photo] { deletePhoto(photo); }));
        }
        column_->addSpacing(4);
        column_->addWidget(wrapOf(tiles, 12));
    }
}

void PhotoStep::addIssueComparison()
{
    if (!issuePlacement_.remaining.empty()) {
        column_->addSpacing(8);
        auto* heading = new views::SectionTitle(
            inputs_.comparisonHeading.value_or(QStringLiteral("Materiał porównawczy")));
        heading->setObjectName(QStringLiteral("comparisonHeading"));
        column_->addWidget(heading);
        column_->addWidget(muted(
            QStringLiteral("Dodatkowe zdjęcia z wydania bez odpowiednika w ujęciach powyżej — "
                           "pozostałe są już pokazane obok właściwego ujęcia.")));
        std::vector<QWidget*> tiles;
        for (const Photo& photo : issuePlacement_.remaining) {
            // No delete callback is passed, unlike for the protocol's own photos: the handover's
            // pictures are here for comparison only.
            auto* tile = new PhotoTile(photo, services_, 112);
            tile->setObjectName(QStringLiteral("issueComparisonTile"));
            tiles.push_back(tile);
        }
        column_->addWidget(wrapOf(tiles, 12));
    }
}

QWidget* PhotoStep::progressCard()
{
    const ShotProgress progress = shotProgress(photos_);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // The ring gets the fraction shown last and the new one. If they are 0.3 and 0.4 now, a
    // rebuild without new photos passes 0.4 twice. Each render makes a new ring, so ringShown_ has
    // to be kept by the step and updated only after the ring has been made.
    auto* ring =
        new ShotProgressRing(ringShown_, progress.fraction(), progress.covered, progress.total);
    ringShown_ = progress.fraction();
    row->addWidget(ring);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* main =
        theme::makeLabel(progress.isComplete() ? QStringLiteral("Komplet ujęć zrobiony")
                                               : QStringLiteral("Zrobione %1 z %2 zalecanych ujęć")
                                                     .arg(progress.covered)
                                                     .arg(progress.total),
                         theme::TextRole::titleMedium);
    main->setObjectName(QStringLiteral("shotProgressText"));
    texts->addWidget(main);
    QLabel* hint =
        muted(progress.isComplete()
                  ? QStringLiteral("Możesz jeszcze dodać zdjęcia szczegółów.")
                  : QStringLiteral("Brakujące ujęcia możesz pominąć — to podpowiedź, nie wymóg."));
    hint->setObjectName(QStringLiteral("shotProgressHint"));
    texts->addWidget(hint);
    row->addLayout(texts, 1);
    if (progress.extra >= 1) {
        auto* pill =
            new views::StatusPill(extraPhotosText(progress.extra), store::StatusTone::neutral);
        pill->setObjectName(QStringLiteral("extraPhotosPill"));
        row->addWidget(pill);
    }
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("shotProgressBar"));
    bar->setRange(0, progress.total);
    bar->setValue(progress.covered);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; } "
                       "QProgressBar::chunk { background: %2; border-radius: 3px; }")
            .arg(colors::border.name(),
                 (progress.isComplete() ? colors::success : colors::accent).name()));
    row->addWidget(bar);
    auto* card = new views::SurfaceCard(body, 16);
    card->setObjectName(QStringLiteral("shotProgressCard"));
    return card;
}

// Makes the slot of one recommended angle: the faded handover photo on the left, if there is one,
// then either the empty tile that starts an import or the first photo taken.
QWidget* PhotoStep::angleSlot(PhotoAngle angle, const std::vector<Photo>& photos,
                              const std::optional<Photo>& issuePhoto)
{
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("angleSlot_") + store::enumName(angle));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    holder->setMinimumHeight(filledSlotHeight());
    if (issuePhoto) {
        auto* thumb = new QWidget;
        thumb->setObjectName(QStringLiteral("issuePhotoThumb"));
        auto* column = new QVBoxLayout(thumb);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(new PhotoPicture(*issuePhoto, services_, QSize(100, 75), 0.7));
        column->addWidget(muted(QStringLiteral("Wydanie")));
        row->addWidget(thumb, 0, Qt::AlignTop);
    }
    if (photos.empty()) {
        auto* empty = new EmptyShotTile(photoAngleLabel(angle));
        // Disabled while busy, which also makes focusEntry() pass over it and keep the focus on
        // the step.
        empty->setEnabled(!busy_);
        connect(empty, &QAbstractButton::clicked, this, [this, angle] { importPhotos(angle); });
        // Called for each angle in turn by build(), which gives emptySlots_ the order focusEntry()
        // needs.
        emptySlots_.emplace_back(angle, empty);
        row->addWidget(empty, 0, Qt::AlignTop);
        return holder;
    }
    auto* filled = new QWidget;
    filled->setObjectName(QStringLiteral("filledShotSlot"));
    auto* column = new QVBoxLayout(filled);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMoreGap);
    // Copied for the callback, because the list may be a temporary of the caller. Only this photo
    // gets a tile: three photos show the first and "+2 więcej", and deleting it lets the next one
    // in the list take its place after the reload.
    const Photo first = photos.front();
    column->addWidget(
        new PhotoTile(first, services_, kTileWidth, [this, first] { deletePhoto(first); }));
    if (photos.size() > 1) {
        QLabel* more = muted(QStringLiteral("+%1 więcej").arg(photos.size() - 1));
        more->setObjectName(QStringLiteral("morePhotos"));
        column->addWidget(more);
    }
    row->addWidget(filled, 0, Qt::AlignTop);
    return holder;
}

}  // namespace welmora::protocols
