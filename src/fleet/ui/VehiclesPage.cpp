/*
 * Builds the vehicles page and keeps it in step with two watched sources. Fleet changes, the
 * search pause and the status chips lead to refresh, which picks the look of the page and, when
 * there are vehicles, lets showContent filter the snapshot and update alerts, counts and cards.
 * Protocols take a path of their own: updateMileage works out the mileages in the background and
 * showMileage patches them into the cards. A hidden page records changes in stale_, and showEvent
 * catches up with a single refresh.
 */
#include "fleet/ui/VehiclesPage.h"

#include "fleet/core/Compliance.h"
#include "fleet/core/VehicleRules.h"
#include "fleet/ui/AddFirstState.h"
#include "fleet/ui/ClientFormDialog.h"
#include "fleet/ui/ComplianceAlertTile.h"
#include "fleet/ui/FleetGlyphs.h"
#include "fleet/ui/ListPageFrame.h"
#include "fleet/ui/NewRecordForm.h"
#include "fleet/ui/StatusChip.h"
#include "fleet/ui/VehicleCardDelegate.h"
#include "fleet/ui/VehicleDetailsScreen.h"
#include "fleet/ui/VehicleFormDialog.h"
#include "fleet/ui/VehicleListModel.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "store/sql/Background.h"
#include "views/async/Spawn.h"
#include "views/theme/FocusRing.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/CardGridView.h"
#include "views/widgets/DetailsFrame.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/ScrollFocus.h"
#include "views/widgets/SearchField.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StaggeredEntrance.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TabOrder.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

constexpr int kSearchPauseMs = 150;
// Cards at most 340 wide, 178 high and 12 apart; a card keeps at least 280,
// what its plate, status pill and mileage need side by side.
constexpr int kMinCardWidth = 280;
constexpr int kMaxCardWidth = 340;
constexpr int kCardHeight = 178;
constexpr int kCardGap = 12;

}  // namespace

VehiclesPage::VehiclesPage(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("vehiclesPage"));
    const ListPageFrame frame =
        addListPageFrame(this,
                         listPageHeader(
                             QStringLiteral("Pojazdy zastępcze"),
                             QStringLiteral("Auta, które wydajesz klientom na czas naprawy"),
                             QStringLiteral("Nowy pojazd"), QStringLiteral("newVehicleButton"),
                             Glyph::plus, [this] { onNewVehicle(); }, this),
                         1400, 16);
    // Two areas share the page: stateBox_ takes the pending and empty looks, content_ the alerts,
    // search, chips and cards. The content stays hidden until refresh has vehicles to show.
    stateBox_ = frame.stateBox;
    content_ = frame.content;
    content_->hide();
    QVBoxLayout* contentColumn = frame.contentColumn;
    alerts_ = new QVBoxLayout;
    contentColumn->addLayout(alerts_);
    searchField_ = new views::SearchField(QStringLiteral("Szukaj po rejestracji, marce lub VIN…"));
    searchField_->setObjectName(QStringLiteral("vehicleSearch"));
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(kSearchPauseMs);
    connect(searchTimer_, &QTimer::timeout, this, &VehiclesPage::refresh);
    connect(searchField_, &views::SearchField::textChanged, this, [this](const QString& text) {
        // The text is stored at once, but the list waits. Starting a running timer begins its
        // pause anew, so five letters typed 100 ms apart cause one refresh, 150 ms after the last.
        search_ = text;
        searchTimer_->start();
    });
    contentColumn->addWidget(searchField_);
    contentColumn->addWidget(chipBar());

    cards_ = new VehicleListModel(services_.thumbnails, this);
    grid_ = new views::CardGridView(kMinCardWidth, kMaxCardWidth, kCardHeight, kCardGap);
    grid_->setObjectName(QStringLiteral("vehicleGrid"));
    grid_->setAccessibleName(QStringLiteral("Pojazdy"));
    grid_->setItemDelegate(new VehicleCardDelegate(grid_));
    grid_->setModel(cards_);
    // The id is passed on rather than the row, because a row number means another vehicle as soon
    // as the search or filter changes.
    connect(grid_, &views::CardGridView::opened, this, [this](const QModelIndex& index) {
        openVehicle(index.data(VehicleListModel::IdRole).toString());
    });
    contentColumn->addWidget(grid_);
    noResults_ = new views::EmptyState(Glyph::search, QStringLiteral("Brak wyników"), QString());
    noResults_->setObjectName(QStringLiteral("noResults"));
    noResults_->setContentsMargins(0, 24, 0, 0);
    noResults_->hide();
    contentColumn->addWidget(noResults_);

    const FleetModel model(services_.vehicles, services_.protocols, services_.clients,
                           services_.reservations, services_.clock);
    fleet_ = model.watch(this);
    protocols_ = services_.protocols.watchAll(this);
    // The two signals stay apart: a fleet change redraws the page, while a new list of protocols
    // starts the slower mileage work, which ends in showMileage.
    connect(fleet_, &store::CombinedWatchBase::changed, this, &VehiclesPage::onDataChanged);
    connect(protocols_, &store::WatchBase::changed, this,
            [this] { views::spawn(this, updateMileage()); });
    // Has to come last, as it uses the streams, the chips made by chipBar and the widgets created
    // above.
    refresh();
}

bool VehiclesPage::focusNextPrevChild(bool next)
{
    // The header is put in place after the body was made, and the looks of
    // the body come and go: Tab follows what the page shows, from the top.
    views::setReadingTabOrder(this);
    return QWidget::focusNextPrevChild(next);
}

void VehiclesPage::onDataChanged()
{
    // Each write of a protocol changes the fleet stream's inputs; a page in
    // the stack that is not shown works out nothing for it until it is.
    if (!isVisible() && body_ != Body::none) {
        // However many changes arrive while the page is hidden, they fold into this one flag and
        // cost one refresh later.
        stale_ = true;
        return;
    }
    refresh();
}

void VehiclesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (stale_) {
        refresh();
    }
}

// No value lifts the filter. The chips are not touched here; showCounts checks the right one
// during the refresh.
void VehiclesPage::setStatusFilter(std::optional<VehicleFleetStatus> status)
{
    statusFilter_ = status;
    refresh();
}

void VehiclesPage::onNewVehicle()
{
    openNewRecordForm<VehicleFormDialog>(this, services_);
}

void VehiclesPage::openVehicle(const QString& id)
{
    views::spawn(this, VehicleDetailsScreen::open(this, services_, id));
}

QCoro::Task<void> VehiclesPage::updateMileage()
{
    // Once per list of protocols, not at every keystroke, and not on the
    // window thread: ten years of protocols are 100,000 records to pass.
    QPointer<VehiclesPage> self(this);
    // Numbers the runs so that a late answer cannot overwrite a newer one: if run 1 finishes after
    // run 2 has started, 1 no longer equals mileageRun_ and its result is dropped.
    const quint64 run = ++mileageRun_;
    // Sharing the list keeps it alive for the worker even if the watch moves on to a newer one.
    // Without data the pointer is null and the work returns an empty hash.
    std::shared_ptr<const std::vector<store::Protocol>> list =
        protocols_->hasData() ? protocols_->sharedValue() : nullptr;
    // Captures the list and nothing of the page, so the work can finish even when the page is
    // destroyed meanwhile.
    auto work = [list = std::move(list)] {
        return list ? latestMileageByVehicle(*list) : QHash<QString, qint64>{};
    };
    QHash<QString, qint64> mileage = co_await store::runInBackground(std::move(work));
    // The pointer has to be tested first, since the other two checks read members. An unchanged
    // result ends here and leaves the cards alone.
    if (!self || run != mileageRun_ || mileage == mileage_) {
        co_return;
    }
    mileage_ = std::move(mileage);
    showMileage();
}

void VehiclesPage::showMileage()
{
    // Only the cards whose mileage changed: the statuses, counts and alerts
    // do not depend on it (a draft's autosave changes nothing else here).
    if (body_ != Body::content) {
        return;
    }
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    std::vector<VehicleCardRow> rows = cards_->rows();
    bool changed = false;
    for (VehicleCardRow& row : rows) {
        const auto km = mileage_.constFind(row.vehicle.id());
        // A vehicle missing from the hash has an unknown mileage, which is kept apart from a
        // mileage of 0.
        const std::optional<qint64> now = km == mileage_.cend() ? std::nullopt : std::optional(*km);
        if (row.mileage != now) {
            row.mileage = now;
            changed = true;
        }
    }
    if (changed) {
        cards_->setRows(std::move(rows));
    }
}

void VehiclesPage::refresh()
{
    stale_ = false;
    // search_ already holds the newest text, so this refresh covers a pending search; left
    // running, the timer would cause the same work again.
    searchTimer_->stop();
    // An error counts as not ready even when earlier data exists, so the list gives way to the
    // pending look, which is told whether there is data.
    const bool ready = fleet_->hasData() && !fleet_->hasError();
    const Body body = !ready                             ? Body::pending
                      : fleet_->value().vehicles.empty() ? Body::empty
                                                         : Body::content;
    // The content stays as it is while it is shown (the search field keeps
    // the keyboard focus); the other looks are built when they come.
    if (body != Body::content || body_ != Body::content) {
        views::clearLayout(stateBox_);
    }
    if (body != Body::content) {
        content_->hide();
        cards_->setRows({});
    }
    body_ = body;
    switch (body) {
    case Body::none:
    case Body::pending:
        views::addPendingState(stateBox_, *fleet_, fleet_->hasData(),
                               QStringLiteral("Nie udało się wczytać listy pojazdów."),
                               QStringLiteral("vehiclesError"));
        return;
    case Body::empty:
        showAddFirst(stateBox_,
                     {Glyph::vehicles, QStringLiteral("Nie masz jeszcze żadnych pojazdów"),
                      QStringLiteral("Dodaj auta zastępcze, którymi dysponuje warsztat. Przy "
                                     "każdym wydaniu wybierzesz jedno z nich."),
                      QStringLiteral("Dodaj pierwszy pojazd"), QStringLiteral("addFirstVehicle"),
                      QStringLiteral("vehiclesEmpty")},
                     [this] { onNewVehicle(); });
        return;
    case Body::content:
        break;
    }
    showContent(fleet_->value());
    content_->show();
}

void VehiclesPage::showContent(const FleetSnapshot& snapshot)
{
    // One moment is used for statuses and alerts alike, so the two cannot disagree over a date
    // that passes between two readings of the clock.
    const store::DateTime now = services_.clock.nowLocal();
    const QHash<QString, VehicleFleetStatus> statuses = vehicleStatusesAt(snapshot, now);
    // Trimmed and put in lower case before matching: " BMW " becomes "bmw", and a search of blanks
    // alone counts as no search.
    const QString query = store::trimmed(search_).toLower();
    std::vector<VehicleCardRow> kept;
    for (const store::Vehicle& v : snapshot.vehicles) {
        const VehicleFleetStatus status = statuses.value(v.id());
        if ((query.isEmpty() || matchesVehicleSearch(v, query)) &&
            (!statusFilter_ || status == *statusFilter_)) {
            const auto km = mileage_.constFind(v.id());
            kept.push_back({v, status, km == mileage_.cend() ? std::nullopt : std::optional(*km)});
        }
    }
    // Alerts and counts are given the whole fleet, not the kept rows: a search or filter hides
    // cards, but no due date, and does not alter the numbers on the chips.
    showAlerts(snapshot.vehicles, now);
    showCounts(statuses, int(snapshot.vehicles.size()));
    // The ratio goes in before the rows, so that pictures of new rows are asked for at the right
    // size. The other way round, a first display at ratio 2 would request 64 pixels and then 128.
    cards_->setPixelRatio(grid_->devicePixelRatioF());
    cards_->setRows(std::move(kept));
    const bool none = cards_->rowCount() == 0;
    if (none) {
        // With both a search and a filter set, the message names the search. It quotes the text as
        // typed, not the trimmed lower-case query.
        noResults_->messageLabel()->setText(
            query.isEmpty() ? QStringLiteral("Żaden pojazd nie pasuje do wybranego filtra.")
                            : QStringLiteral("Żaden pojazd nie pasuje do \"") + search_ +
                                  QStringLiteral("\"."));
    }
    noResults_->setVisible(none);
    grid_->setVisible(!none);
}

void VehiclesPage::showAlerts(const std::vector<store::Vehicle>& vehicles,
                              const store::DateTime& now)
{
    const std::vector<ComplianceAlert> alerts = complianceAlerts(vehicles, now);
    // One line per alert, made of what its tile depends on: vehicle, label, due text and status.
    // The due text is worked out from `now`, so the lines can change with time although no record
    // did.
    QStringList lines;
    for (const ComplianceAlert& alert : alerts) {
        lines << alert.vehicle.id() + QLatin1Char(' ') + alert.vehicle.registrationNumber() +
                     QLatin1Char(' ') + alert.label + QLatin1Char(' ') +
                     complianceText(alert.dueDate, now) + QLatin1Char(' ') +
                     QString::number(int(alert.status));
    }
    // Returning here leaves the existing tiles in place, with their keyboard focus and scroll
    // position. The second test makes sure that the layout really holds a strip exactly when there
    // are alerts.
    if (lines == alertLines_ && (alerts_->count() > 0) == !alerts.empty()) {
        return;
    }
    alertLines_ = lines;
    views::clearLayout(alerts_);
    if (alerts.empty()) {
        return;
    }
    // The whole strip is one widget, so alerts_ holds either one item or none, which the test
    // above relies on.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("alertStrip"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new views::SectionTitle(QStringLiteral("Wymaga uwagi (") +
                                              QString::number(alerts.size()) + QLatin1Char(')')));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The tile height set below plus 12 pixels; the vertical bar is off, so the strip scrolls
    // sideways.
    scroll->setFixedHeight(60 + 12);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    views::makeKeyScrollable(scroll, QStringLiteral("Wymaga uwagi"));
    auto* rowBox = new QWidget;
    auto* row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (const ComplianceAlert& alert : alerts) {
        QWidget* tile = alertTile(services_, alert, now, this);
        tile->setFixedHeight(60);
        row->addWidget(tile);
    }
    // Takes up the spare width, so a few tiles stay together on the left instead of spreading out.
    row->addStretch(1);
    scroll->setWidget(rowBox);
    column->addWidget(scroll);
    alerts_->addWidget(box);
}

QWidget* VehiclesPage::chipBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("statusChips"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Makes one chip and files it under its slot, where showCounts finds it again. The text starts
    // empty and is filled in by showCounts. The click handler copies `status`, because it runs
    // long after this call has returned.
    auto addChip = [&](size_t slot, std::optional<VehicleFleetStatus> status) {
        auto* chip = new StatusChip(QString(), chipColor(status), statusFilter_ == status, bar);
        chip->setObjectName(status ? QStringLiteral("chip_") + store::enumName(*status)
                                   : QStringLiteral("chip_all"));
        connect(chip, &QAbstractButton::clicked, this, [this, status] { setStatusFilter(status); });
        row->addWidget(chip);
        chips_[slot] = chip;
    };
    addChip(0, std::nullopt);
    // Slot 0 is the chip for all vehicles, so the statuses start at 1. showCounts walks the same
    // list in the same order, and the two loops must stay alike.
    size_t slot = 1;
    for (VehicleFleetStatus s : store::enumValues<VehicleFleetStatus>()) {
        addChip(slot++, s);
    }
    row->addStretch(1);
    // One row that scrolls sideways when the window is too narrow for all six.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("statusChipsRow"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(32 + 12);
    views::makeKeyScrollable(scroll, QStringLiteral("Filtr stanu pojazdów"));
    scroll->setWidget(bar);
    return scroll;
}

void VehiclesPage::showCounts(const QHash<QString, VehicleFleetStatus>& statuses, int total)
{
    // Indexed by the numeric value of the status, so the values have to lie between 0 and 4. A
    // further status needs a larger array here and in chips_, which has one slot more for
    // "Wszystkie".
    std::array<int, 5> counts{};
    for (VehicleFleetStatus s : statuses) {
        ++counts[size_t(s)];
    }
    const auto show = [this](size_t slot, const QString& text, bool selected) {
        QAbstractButton* chip = chips_[slot];
        if (chip->text() != text) {
            chip->setText(text);
            // A new count can change the width, as from 9 to 10, so the layout is told to ask for
            // the size again.
            chip->updateGeometry();
        }
        // Set on every pass, even when the text is unchanged, so the chips follow the filter
        // whether it came from a click or from setStatusFilter.
        chip->setChecked(selected);
    };
    show(0, QStringLiteral("Wszystkie · ") + QString::number(total), !statusFilter_);
    size_t slot = 1;
    for (VehicleFleetStatus s : store::enumValues<VehicleFleetStatus>()) {
        show(slot++,
             vehicleStatusLabel(s) + QStringLiteral(" · ") + QString::number(counts[size_t(s)]),
             statusFilter_ == s);
    }
}

}  // namespace welmora::fleet
