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
#include "services/AppServices.h"
#include "services/PictureFiles.h"
#include "services/ProtocolParties.h"
#include "store/files/FileOps.h"
#include "store/records/Domain.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/DetailsFrame.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/KeptInView.h"
#include "views/widgets/LabelValueRow.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TabOrder.h"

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

QWidget* statTile(Glyph glyph, const QString& value, const QString& label, const QString& name)
{
    auto* tile = new QWidget;
    tile->setObjectName(name);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 4, 12, 4);
    column->setSpacing(4);
    column->addWidget(new views::IconView(glyph, c::textSecondary, 18));
    QLabel* valueLabel = views::theme::makeLabel(value, TextRole::titleLarge);
    valueLabel->setObjectName(QStringLiteral("statValue"));
    column->addWidget(valueLabel);
    QLabel* caption = views::theme::makeLabel(label, TextRole::bodySmall);
    caption->setObjectName(QStringLiteral("statLabel"));
    column->addWidget(caption);
    return tile;
}

QString failureText(const QString& prefix)
{
    try {
        throw;
    } catch (const store::DomainValidationException& e) {
        return e.message();
    } catch (...) {
        return prefix + views::currentExceptionText();
    }
}

}  // namespace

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

    vehicle_ = services_.vehicles.watchById(this, vehicleId_);
    protocols_ = services_.protocols.watchForVehicle(this, vehicleId_);
    parties_ = new services::ProtocolParties(services_.protocols, this);
    history_ = new ProtocolHistory(
        services_, *parties_,
        {QStringLiteral("Historia wydań i zwrotów"),
         QStringLiteral("Brak protokołów dla tego pojazdu"),
         QStringLiteral("Gdy ten pojazd zostanie komuś wydany, protokół pojawi się tutaj.")},
        this);
    history_->hide();
    const FleetModel model(services_.vehicles, services_.protocols, services_.clients,
                           services_.reservations, services_.clock);
    fleet_ = model.watch(this);
    connect(vehicle_, &store::WatchBase::changed, this, &VehicleDetailsScreen::rebuild);
    connect(protocols_, &store::WatchBase::changed, this, &VehicleDetailsScreen::rebuild);
    // The fleet status shows only in the header.
    connect(fleet_, &store::CombinedWatchBase::changed, this, [this] {
        if (vehicle_->hasData() && vehicle_->value()) {
            views::clearLayout(header_);
            buildHeader(vehicle_->value());
        }
    });
    rebuild();
}

void VehicleDetailsScreen::rebuild()
{
    {
        // The control that had the focus has it again in the new content.
        const views::FocusKeeper keep(this);
        rebuildContent();
    }
    focusSavedDates();
    // The dates that have the focus, made anew, stay in sight.
    if (complianceCard_ && complianceCard_->hasFocus()) {
        views::keepInView(complianceCard_, scroll_);
    }
}

void VehicleDetailsScreen::rebuildContent()
{
    // The history stays and follows the protocols in place; the rest is made anew.
    body_->removeWidget(history_);
    views::clearLayout(header_);
    views::clearLayout(body_);
    complianceCard_ = nullptr;
    if (views::addPendingState(body_, *vehicle_, vehicle_->hasData() && vehicle_->value(),
                               QStringLiteral("Nie udało się wczytać danych pojazdu."),
                               QStringLiteral("vehicleError"))) {
        history_->hide();
        body_->addStretch(1);
        buildHeader(std::nullopt);
        return;
    }
    buildHeader(vehicle_->value());
    buildBody(*vehicle_->value());
}

void VehicleDetailsScreen::buildHeader(const std::optional<store::Vehicle>& vehicle)
{
    QToolButton* back = backButton(nullptr);
    connect(back, &QToolButton::clicked, this, [this] { views::popNoResult(this); });
    header_->addWidget(back);
    if (!vehicle) {
        header_->addWidget(views::theme::makeLabel(QStringLiteral("Pojazd"), TextRole::titleLarge));
        header_->addStretch(1);
        return;
    }
    header_->addWidget(new views::RegistrationPlateBadge(vehicle->registrationNumber()));

    const std::vector<store::Protocol> list =
        protocols_->hasData() ? protocols_->value() : std::vector<store::Protocol>{};
    const std::optional<store::Protocol> openIssue = findOpenIssue(list);
    std::optional<VehicleFleetStatus> status;
    if (fleet_->hasData()) {
        status = vehicleFleetStatusAt(eventsOfVehicle(fleet_->value(), vehicleId_),
                                      services_.clock.nowLocal());
        auto* pill = new views::StatusPill(vehicleStatusLabel(*status), vehicleStatusTone(*status),
                                           vehicleStatusGlyph(*status));
        pill->setObjectName(QStringLiteral("fleetStatusPill"));
        header_->addWidget(pill);
    }
    header_->addStretch(1);
    if (openIssue) {
        const QString issueId = openIssue->id();
        header_->addWidget(filledButton(
            QStringLiteral("Przyjmij zwrot"), QStringLiteral("returnButton"), [this, issueId] {
                views::spawn(this, services_.protocolEntrances().openReturnWizard(this, issueId));
            }));
    } else if (status == VehicleFleetStatus::available) {
        header_->addWidget(
            filledButton(QStringLiteral("Wydaj pojazd"), QStringLiteral("issueButton"), [this] {
                views::spawn(this, services_.protocolEntrances().openIssueWizard(this, vehicleId_));
            }));
    }
}

void VehicleDetailsScreen::buildBody(const store::Vehicle& vehicle)
{
    body_->addWidget(headerCard(vehicle));
    body_->addWidget(statsCard());
    body_->addWidget(dataCard(vehicle));
    body_->addWidget(complianceCard(vehicle));
    body_->addWidget(history_);
    history_->showProtocols(*protocols_);
    history_->show();
    body_->addStretch(1);
}

QWidget* VehicleDetailsScreen::headerCard(const store::Vehicle& vehicle)
{
    auto* card = new views::SurfaceCard(nullptr, 0);
    card->setObjectName(QStringLiteral("vehicleHeaderCard"));
    card->body()->setSpacing(0);
    const bool hasPhoto = vehicle.photoPath() && QFileInfo(*vehicle.photoPath()).isFile();
    card->body()->addWidget(photoBox(services_.thumbnails,
                                     hasPhoto ? vehicle.photoPath() : std::nullopt, 0, 200, 6, 64));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    const QString name = vehicleName(vehicle);
    QLabel* title = views::theme::makeLabel(
        name.isEmpty() ? QStringLiteral("Marka i model nieustawione") : name, TextRole::titleLarge);
    title->setObjectName(QStringLiteral("vehicleName"));
    if (name.isEmpty()) {
        views::theme::setTone(title, "muted");
    }
    row->addWidget(title, 1);
    QPushButton* pick =
        textButton(hasPhoto ? QStringLiteral("Zmień zdjęcie") : QStringLiteral("Dodaj zdjęcie"),
                   QStringLiteral("pickPhotoButton"),
                   [this, vehicle] { views::spawn(this, pickPhoto(vehicle)); });
    pick->setIcon(views::icons::icon(Glyph::camera, c::accent, 16));
    row->addWidget(pick);
    if (hasPhoto) {
        row->addWidget(textButton(QStringLiteral("Usuń"), QStringLiteral("removePhotoButton"),
                                  [this, vehicle] { views::spawn(this, removePhoto(vehicle)); }));
    }
    card->body()->addLayout(row);
    return card;
}

QWidget* VehicleDetailsScreen::statsCard()
{
    const std::vector<store::Protocol> list =
        protocols_->hasData() ? protocols_->value() : std::vector<store::Protocol>{};
    const std::optional<qint64> mileage = latestProtocolMileage(list);
    auto* card = new views::SurfaceCard(nullptr, QMargins(8, 12, 8, 12));
    card->setObjectName(QStringLiteral("vehicleStatsCard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(
        statTile(Glyph::speedometer,
                 mileage ? QString::number(*mileage) + QStringLiteral(" km") : QStringLiteral("—"),
                 QStringLiteral("Aktualny przebieg"), QStringLiteral("mileageStat")),
        1);
    row->addWidget(views::theme::makeDivider(nullptr, Qt::Vertical));
    row->addWidget(
        statTile(Glyph::protocols, QString::number(list.size()),
                 list.size() == 1 ? QStringLiteral("Protokół") : QStringLiteral("Protokoły"),
                 QStringLiteral("protocolCountStat")),
        1);
    row->addWidget(views::theme::makeDivider(nullptr, Qt::Vertical));
    row->addWidget(
        statTile(Glyph::history,
                 list.empty() ? QStringLiteral("—") : formatShortDate(list.front().createdAt()),
                 QStringLiteral("Ostatnia aktywność"), QStringLiteral("lastActivityStat")),
        1);
    card->body()->addLayout(row);
    return card;
}

QWidget* VehicleDetailsScreen::dataCard(const store::Vehicle& vehicle)
{
    auto* card = new views::SurfaceCard(nullptr, 18);
    card->setObjectName(QStringLiteral("vehicleDataCard"));
    card->body()->setSpacing(views::LabelValueRow::spacing);
    card->body()->addWidget(
        new views::SectionHeader(Glyph::vehicles, QStringLiteral("Dane pojazdu")));
    card->body()->addSpacing(4);
    card->body()->addWidget(
        new views::LabelValueRow(QStringLiteral("Marka i model"), vehicleName(vehicle)));
    card->body()->addWidget(
        new views::LabelValueRow(QStringLiteral("VIN"), vehicle.vin().value_or(QString())));
    card->body()->addWidget(new views::LabelValueRow(
        QStringLiteral("Rok produkcji"),
        vehicle.productionYear() ? QString::number(*vehicle.productionYear()) : QString()));
    if (vehicle.notes() && !vehicle.notes()->isEmpty()) {
        card->body()->addWidget(
            new views::LabelValueRow(QStringLiteral("Uwagi"), *vehicle.notes()));
    }
    card->body()->addSpacing(6);
    QPushButton* print = textButton(
        QStringLiteral("Drukuj etykietę QR"), QStringLiteral("qrLabelButton"), [this, vehicle] {
            views::spawn(this, services_.protocolEntrances().printVehicleQrLabel(this, vehicle));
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

QWidget* VehicleDetailsScreen::complianceCard(const store::Vehicle& vehicle)
{
    QPushButton* edit = textButton(QStringLiteral("Edytuj"), QStringLiteral("editDatesButton"),
                                   [this, vehicle] { views::spawn(this, editDates(vehicle)); });
    complianceCard_ = new ComplianceCard(vehicle, services_.clock.nowLocal(), edit);
    return complianceCard_;
}

QCoro::Task<void> VehicleDetailsScreen::editDates(store::Vehicle vehicle)
{
    QPointer<VehicleDetailsScreen> self(this);
    const std::optional<ComplianceDates> saved =
        co_await ComplianceDatesDialog::show(this, services_, std::move(vehicle));
    if (!self || !saved) {
        co_return;
    }
    datesToFocus_ = saved;
    focusSavedDates();
}

void VehicleDetailsScreen::focusSavedDates()
{
    if (!datesToFocus_ || !complianceCard_ || !vehicle_->hasData() || !vehicle_->value() ||
        ComplianceDatesDialog::datesOf(*vehicle_->value()) != *datesToFocus_) {
        return;  // the card still shows the dates of before
    }
    datesToFocus_.reset();
    complianceCard_->setFocus(Qt::OtherFocusReason);
    views::keepInView(complianceCard_, scroll_);
}

QCoro::Task<void> VehicleDetailsScreen::pickPhoto(store::Vehicle vehicle)
{
    QPointer<VehicleDetailsScreen> self(this);
    const std::optional<QString> chosen = co_await services_.seams.fileDialogs->openFile(
        this, QStringLiteral("Zdjęcie pojazdu"),
        QStringLiteral("Obrazy (*.png *.jpg *.jpeg *.webp)"));
    if (!self || !chosen) {
        co_return;
    }
    // What photo import refuses is no vehicle photo either (a file gone
    // meanwhile is told by the copy).
    if (const std::optional<QString> refusal = services::notAPictureRefusal(*chosen)) {
        views::Snackbar::show(this, *refusal);
        co_return;
    }
    QString failure;
    try {
        co_await replaceVehiclePhoto(photos_, services_.vehicles, vehicle.id(), *chosen);
    } catch (...) {
        failure = failureText(QStringLiteral("Nie udało się zapisać zdjęcia: "));
    }
    if (self && !failure.isEmpty()) {
        views::Snackbar::show(this, failure);
    }
}

QCoro::Task<void> VehicleDetailsScreen::removePhoto(store::Vehicle vehicle)
{
    QPointer<VehicleDetailsScreen> self(this);
    QString failure;
    try {
        co_await removeVehiclePhoto(photos_, services_.vehicles, vehicle.id());
    } catch (...) {
        failure = failureText(QStringLiteral("Nie udało się usunąć zdjęcia: "));
    }
    if (self && !failure.isEmpty()) {
        views::Snackbar::show(this, failure);
    }
}

QCoro::Task<void> VehicleDetailsScreen::open(QWidget* from, services::AppServices& services,
                                             QString vehicleId)
{
    views::Navigator* navigator = views::Navigator::of(from);
    if (!navigator) {
        co_return;
    }
    co_await navigator->push(new VehicleDetailsScreen(services, std::move(vehicleId)),
                             views::PageOptions{.escapeCloses = true});
}

}  // namespace welmora::fleet
