/*
 * Builds the page's widgets once and from then on mostly rewrites their texts and visibility as
 * data arrives. The vehicle and protocol watches both run showVehicle(), which refills the cards
 * and goes on to showHeader(); the fleet watch runs showHeader() alone. Button handlers that need
 * a record look it up at the click, so they act on the data of that moment. Dates saved in the
 * dialog wait in datesToFocus_ until the vehicle watch delivers the same ones.
 */
#include "fleet/ui/VehicleDetailsScreen.h"

#include "fleet/core/FleetDates.h"
#include "fleet/core/VehiclePhotoStore.h"
#include "fleet/core/VehicleRules.h"
#include "fleet/ui/ComplianceCard.h"
#include "fleet/ui/ComplianceDatesDialog.h"
#include "fleet/ui/FleetButtons.h"
#include "fleet/ui/FleetGlyphs.h"
#include "fleet/ui/PhotoBox.h"
#include "fleet/ui/ProtocolHistory.h"
#include "fleet/ui/ScrollingColumn.h"
#include "fleet/ui/VehiclePhotoActions.h"
#include "services/AppServices.h"
#include "services/ProtocolParties.h"
#include "store/files/FileOps.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/DetailsFrame.h"
#include "views/widgets/KeptInView.h"
#include "views/widgets/LabelValueRow.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

// A statistic: its icon, its value (`*value`, set later) and its caption (`*caption`).
QWidget* statTile(Glyph glyph, const QString& name, QLabel** value, QLabel** caption)
{
    // The tile owns both labels, which start empty; the pointers handed out are good for as long
    // as the tile lives.
    auto* tile = new QWidget;
    tile->setObjectName(name);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 4, 12, 4);
    column->setSpacing(4);
    column->addWidget(new views::IconView(glyph, c::textSecondary, 18));
    *value = views::theme::makeLabel(QString(), TextRole::titleLarge);
    (*value)->setObjectName(QStringLiteral("statValue"));
    column->addWidget(*value);
    *caption = views::theme::makeLabel(QString(), TextRole::bodySmall);
    (*caption)->setObjectName(QStringLiteral("statLabel"));
    column->addWidget(*caption);
    return tile;
}

}  // namespace

// The order of the steps matters. scrollingColumn() sets body_ and addDetailsFrame() returns
// header_, which buildHeader() fills. The cards must exist before showVehicle() writes to them,
// and so must all three watches, since showVehicle() and the showHeader() it calls read each of
// them without a null check.
VehicleDetailsScreen::VehicleDetailsScreen(services::AppServices& services, QString vehicleId,
                                           QWidget* parent)
    : QWidget(parent),
      services_(services),
      vehicleId_(std::move(vehicleId)),
      photos_(std::make_shared<VehiclePhotoStore>(services.seams.dataDir,
                                                  std::make_shared<store::SystemFileOps>()))
{
    setObjectName(QStringLiteral("vehicleDetailsScreen"));
    scroll_ = scrollingColumn(body_, 880, 16, this, QStringLiteral("Karta pojazdu"));
    header_ = views::addDetailsFrame(this, scroll_, QMargins(20, 14, 28, 14), 12);
    buildHeader();
    pending_ = new QVBoxLayout;
    pending_->setContentsMargins(0, 0, 0, 0);
    body_->addLayout(pending_);
    compliance_ = new ComplianceCard(
        textButton(QStringLiteral("Edytuj"), QStringLiteral("editDatesButton"), [this] {
            if (vehicle()) {
                views::spawn(this, editDates(*vehicle()));
            }
        }));
    for (QWidget* card :
         {headerCard(), statsCard(), dataCard(), static_cast<QWidget*>(compliance_)}) {
        body_->addWidget(card);
        // showVehicle() hides and shows what is in this list, so a card added to body_ alone would
        // stay visible beside the spinner or the error.
        cards_ << card;
    }

    vehicle_ = services_.vehicles.watchById(this, vehicleId_);
    protocols_ = services_.protocols.watchForVehicle(this, vehicleId_);
    // ProtocolHistory takes this object by reference, so it has to be made first.
    parties_ = new services::ProtocolParties(services_.protocols, this);
    history_ = new ProtocolHistory(
        services_, *parties_,
        {QStringLiteral("Historia wydań i zwrotów"),
         QStringLiteral("Brak protokołów dla tego pojazdu"),
         QStringLiteral("Gdy ten pojazd zostanie komuś wydany, protokół pojawi się tutaj.")},
        this);
    body_->addWidget(history_);
    cards_ << history_;
    // The stretch takes the height left over, which keeps the cards at the top of a tall window.
    body_->addStretch(1);
    const FleetModel model(services_.vehicles, services_.protocols, services_.clients,
                           services_.reservations, services_.clock);
    fleet_ = model.watch(this);
    connect(vehicle_, &store::WatchBase::changed, this, &VehicleDetailsScreen::showVehicle);
    connect(protocols_, &store::WatchBase::changed, this, &VehicleDetailsScreen::showVehicle);
    // The fleet status shows only in the header.
    connect(fleet_, &store::CombinedWatchBase::changed, this, &VehicleDetailsScreen::showHeader);
    // Nothing has been signalled yet, so this first call puts the page in its pending state, or
    // fills it if the vehicle is already there.
    showVehicle();
}

// Null also when the watch has its data but there is no such vehicle. The pointer leads into the
// value held by the watch, so use it at once and do not keep it across a co_await or a later
// change.
const store::Vehicle* VehicleDetailsScreen::vehicle() const
{
    return vehicle_->hasData() && vehicle_->value() ? &*vehicle_->value() : nullptr;
}

std::vector<store::Protocol> VehicleDetailsScreen::protocols() const
{
    // An empty list stands both for protocols still loading and for a vehicle that has none;
    // callers that must tell the two apart need the watch itself, as showVehicle() gives it to the
    // history.
    return protocols_->hasData() ? protocols_->value() : std::vector<store::Protocol>{};
}

void VehicleDetailsScreen::showVehicle()
{
    // The same widgets throughout, with the texts of the record now: a
    // control that has the focus keeps it.
    views::clearLayout(pending_);
    // The third argument says whether there is a vehicle to show. The lines under `!pending`
    // dereference vehicle() without a check of their own, so they rely on this result being false
    // only when there is one.
    const bool pending = views::addPendingState(
        pending_, *vehicle_, vehicle() != nullptr,
        QStringLiteral("Nie udało się wczytać danych pojazdu."), QStringLiteral("vehicleError"));
    for (QWidget* card : std::as_const(cards_)) {
        card->setVisible(!pending);
    }
    if (!pending) {
        showHeaderCard(*vehicle());
        showStats();
        showData(*vehicle());
        compliance_->showDates(*vehicle(), services_.clock.nowLocal());
        history_->showProtocols(*protocols_);
    }
    // This runs in the pending state too, because the header then has to swap the plate for its
    // placeholder and hide the actions.
    showHeader();
    // This comes after showDates(), so the card already shows the saved dates when it takes the
    // focus.
    focusSavedDates();
    // The dates that have the focus stay in sight as the cards above change.
    if (compliance_->hasFocus()) {
        views::keepInView(compliance_, scroll_);
    }
}

void VehicleDetailsScreen::buildHeader()
{
    QToolButton* back = backButton(nullptr);
    connect(back, &QToolButton::clicked, this, [this] { views::popNoResult(this); });
    header_->addWidget(back);
    placeholder_ = views::theme::makeLabel(QStringLiteral("Pojazd"), TextRole::titleLarge);
    header_->addWidget(placeholder_);
    plate_ = new views::RegistrationPlateBadge(QString());
    header_->addWidget(plate_);
    status_ = new views::StatusPill(QString(), store::StatusTone::neutral);
    status_->setObjectName(QStringLiteral("fleetStatusPill"));
    header_->addWidget(status_);
    header_->addStretch(1);
    return_ =
        filledButton(QStringLiteral("Przyjmij zwrot"), QStringLiteral("returnButton"), [this] {
            // The open issue is looked up at the click. If it has been closed since the button was
            // shown, nothing opens.
            if (const std::optional<store::Protocol> issue = findOpenIssue(protocols())) {
                views::spawn(this,
                             services_.protocolEntrances().openReturnWizard(this, issue->id()));
            }
        });
    header_->addWidget(return_);
    issue_ = filledButton(QStringLiteral("Wydaj pojazd"), QStringLiteral("issueButton"), [this] {
        views::spawn(this, services_.protocolEntrances().openIssueWizard(this, vehicleId_));
    });
    header_->addWidget(issue_);
}

void VehicleDetailsScreen::showHeader()
{
    const store::Vehicle* shown = vehicle();
    placeholder_->setVisible(!shown);
    plate_->setVisible(shown);
    if (shown) {
        plate_->setRegistration(shown->registrationNumber());
    }
    // The status stays empty until both the vehicle and the fleet stream are there. That hides the
    // pill, and as an empty optional never equals `available`, it keeps the issue button hidden as
    // well.
    std::optional<VehicleFleetStatus> status;
    if (shown && fleet_->hasData()) {
        status = vehicleFleetStatusAt(eventsOfVehicle(fleet_->value(), vehicleId_),
                                      services_.clock.nowLocal());
        status_->setText(vehicleStatusLabel(*status));
        status_->setTone(vehicleStatusTone(*status));
        status_->setGlyph(vehicleStatusGlyph(*status));
    }
    status_->setVisible(status.has_value());
    // Whether the vehicle is out comes from its protocols and not from the fleet status, so the
    // return can be offered before the fleet stream has data. The streams change separately: if
    // the fleet still says available when an open issue has arrived, `out` wins and only the
    // return shows, so the two buttons are never offered together.
    const bool out = shown && findOpenIssue(protocols()).has_value();
    return_->setVisible(out);
    issue_->setVisible(shown && !out && status == VehicleFleetStatus::available);
}

QWidget* VehicleDetailsScreen::headerCard()
{
    auto* card = new views::SurfaceCard(nullptr, 0);
    card->setObjectName(QStringLiteral("vehicleHeaderCard"));
    card->body()->setSpacing(0);
    // This layout stays for the life of the card, and showHeaderCard() replaces only what is in
    // it.
    photoBox_ = new QVBoxLayout;
    photoBox_->setContentsMargins(0, 0, 0, 0);
    card->body()->addLayout(photoBox_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    name_ = views::theme::makeLabel(QString(), TextRole::titleLarge);
    name_->setObjectName(QStringLiteral("vehicleName"));
    row->addWidget(name_, 1);
    // The text is empty here because showHeaderCard() sets it, to add or to change, by whether
    // there is a photo.
    pick_ = textButton(QString(), QStringLiteral("pickPhotoButton"), [this] {
        if (vehicle()) {
            views::spawn(this, pickVehiclePhoto(this, services_, photos_, vehicleId_));
        }
    });
    pick_->setIcon(views::icons::icon(Glyph::camera, c::accent, 16));
    row->addWidget(pick_);
    remove_ = textButton(QStringLiteral("Usuń"), QStringLiteral("removePhotoButton"), [this] {
        if (vehicle()) {
            views::spawn(this, removeVehiclePhotoOf(this, services_, photos_, vehicleId_));
        }
    });
    row->addWidget(remove_);
    card->body()->addLayout(row);
    return card;
}

void VehicleDetailsScreen::showHeaderCard(const store::Vehicle& vehicle)
{
    // A path whose file is gone counts as no photo: the box gets no picture, the button offers to
    // add one and the remove button is hidden.
    const bool hasPhoto = vehicle.photoPath() && QFileInfo(*vehicle.photoPath()).isFile();
    const std::optional<QString> photo = hasPhoto ? vehicle.photoPath() : std::nullopt;
    // The picture alone is made anew, when it is another one.
    if (!photoShown_ || *photoShown_ != photo) {
        views::clearLayout(photoBox_);
        QWidget* box = photoBox(services_.thumbnails, photo, 0, 200, 6, 64);
        photoBox_->addWidget(box);
        // A layout shows a widget added to a visible screen only a turn later;
        // the picture comes with the texts of the same change.
        box->show();
        photoShown_ = photo;
    }
    const QString name = vehicleName(vehicle);
    name_->setText(name.isEmpty() ? QStringLiteral("Marka i model nieustawione") : name);
    views::theme::setTone(name_, name.isEmpty() ? "muted" : "");
    pick_->setText(hasPhoto ? QStringLiteral("Zmień zdjęcie") : QStringLiteral("Dodaj zdjęcie"));
    remove_->setVisible(hasPhoto);
}

QWidget* VehicleDetailsScreen::statsCard()
{
    auto* card = new views::SurfaceCard(nullptr, QMargins(8, 12, 8, 12));
    card->setObjectName(QStringLiteral("vehicleStatsCard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    // One local serves two tiles, because their captions are set once below and never change. The
    // caption of the protocol count depends on the number, so it is kept in countCaption_.
    QLabel* caption = nullptr;
    row->addWidget(statTile(Glyph::speedometer, QStringLiteral("mileageStat"), &mileage_, &caption),
                   1);
    caption->setText(QStringLiteral("Aktualny przebieg"));
    row->addWidget(views::theme::makeDivider(nullptr, Qt::Vertical));
    row->addWidget(
        statTile(Glyph::protocols, QStringLiteral("protocolCountStat"), &count_, &countCaption_),
        1);
    row->addWidget(views::theme::makeDivider(nullptr, Qt::Vertical));
    row->addWidget(
        statTile(Glyph::history, QStringLiteral("lastActivityStat"), &lastActivity_, &caption), 1);
    caption->setText(QStringLiteral("Ostatnia aktywność"));
    card->body()->addLayout(row);
    return card;
}

void VehicleDetailsScreen::showStats()
{
    const std::vector<store::Protocol> list = protocols();
    const std::optional<qint64> mileage = latestProtocolMileage(list);
    mileage_->setText(mileage ? QString::number(*mileage) + QStringLiteral(" km")
                              : QStringLiteral("—"));
    count_->setText(QString::number(list.size()));
    countCaption_->setText(list.size() == 1 ? QStringLiteral("Protokół")
                                            : QStringLiteral("Protokoły"));
    // front() is taken as the latest activity, which relies on the watch listing the newest
    // protocol first. The test for an empty list has to come before it, as front() of an empty
    // vector is undefined.
    lastActivity_->setText(list.empty() ? QStringLiteral("—")
                                        : formatShortDate(list.front().createdAt()));
}

QWidget* VehicleDetailsScreen::dataCard()
{
    auto* card = new views::SurfaceCard(nullptr, 18);
    card->setObjectName(QStringLiteral("vehicleDataCard"));
    card->body()->setSpacing(views::LabelValueRow::spacing);
    card->body()->addWidget(
        new views::SectionHeader(Glyph::vehicles, QStringLiteral("Dane pojazdu")));
    card->body()->addSpacing(4);
    makeModel_ = new views::LabelValueRow(QStringLiteral("Marka i model"), QString());
    vin_ = new views::LabelValueRow(QStringLiteral("VIN"), QString());
    year_ = new views::LabelValueRow(QStringLiteral("Rok produkcji"), QString());
    notes_ = new views::LabelValueRow(QStringLiteral("Uwagi"), QString());
    // The order of this list is the order of the rows on the card.
    for (views::LabelValueRow* row : {makeModel_, vin_, year_, notes_}) {
        card->body()->addWidget(row);
    }
    card->body()->addSpacing(6);
    QPushButton* print =
        textButton(QStringLiteral("Drukuj etykietę QR"), QStringLiteral("qrLabelButton"), [this] {
            if (vehicle()) {
                views::spawn(this,
                             services_.protocolEntrances().printVehicleQrLabel(this, *vehicle()));
            }
        });
    print->setIcon(views::icons::icon(Glyph::qrCode, c::accent, 16));
    card->body()->addWidget(print, 0, Qt::AlignLeft);
    QLabel* hint = views::theme::makeLabel(
        QStringLiteral("Nalep na aucie. Zeskanowana telefonem od razu otwiera wydanie albo zwrot "
                       "TEGO pojazdu — bez szukania na liście i bez ponownego wpisywania tablicy."),
        TextRole::bodySmall);
    hint->setWordWrap(true);
    views::theme::setTone(hint, "muted");
    card->body()->addWidget(hint);
    return card;
}

void VehicleDetailsScreen::showData(const store::Vehicle& vehicle)
{
    // The make and model, VIN and year rows stay even when their value is unknown and get an empty
    // string; the notes row alone disappears when it has nothing to show.
    makeModel_->setValue(vehicleName(vehicle));
    vin_->setValue(vehicle.vin().value_or(QString()));
    year_->setValue(vehicle.productionYear() ? QString::number(*vehicle.productionYear())
                                             : QString());
    const QString notes = vehicle.notes().value_or(QString());
    notes_->setValue(notes);
    notes_->setVisible(!notes.isEmpty());
}

// The vehicle is taken by value because the coroutine outlives the call: the watch may replace its
// own value while the dialog is open.
QCoro::Task<void> VehicleDetailsScreen::editDates(store::Vehicle vehicle)
{
    // The screen can be destroyed while the dialog is awaited, so `self` has to be tested before
    // any member is touched after the co_await.
    QPointer<VehicleDetailsScreen> self(this);
    const std::optional<ComplianceDates> saved =
        co_await ComplianceDatesDialog::show(this, services_, std::move(vehicle));
    if (!self || !saved) {
        co_return;
    }
    // The watch may deliver the saved row before or after the dialog completes. The dates are
    // therefore stored and tried at once; if the row is still the old one, the next showVehicle()
    // tries again.
    datesToFocus_ = saved;
    focusSavedDates();
}

void VehicleDetailsScreen::focusSavedDates()
{
    if (!datesToFocus_ || !vehicle() ||
        ComplianceDatesDialog::datesOf(*vehicle()) != *datesToFocus_) {
        return;  // the card still shows the dates of before
    }
    // The request is cleared once it is met, or each later change of the vehicle would pull the
    // focus back to this card.
    datesToFocus_.reset();
    compliance_->setFocus(Qt::OtherFocusReason);
    views::keepInView(compliance_, scroll_);
}

QCoro::Task<void> VehicleDetailsScreen::open(QWidget* from, services::AppServices& services,
                                             QString vehicleId)
{
    // Without a navigator the task completes at once and no screen is made.
    views::Navigator* navigator = views::Navigator::of(from);
    if (!navigator) {
        co_return;
    }
    // The await lasts as long as the page is open, so a caller can carry on from the moment it
    // closes.
    co_await navigator->push(new VehicleDetailsScreen(services, std::move(vehicleId)),
                             views::PageOptions{.escapeCloses = true});
}

}  // namespace welmora::fleet
