#include "fleet/ui/VehiclesPage.h"

#include "fleet/core/Compliance.h"
#include "fleet/core/VehicleRules.h"
#include "fleet/ui/ClientFormDialog.h"
#include "fleet/ui/FleetUi.h"
#include "fleet/ui/VehicleDetailsScreen.h"
#include "fleet/ui/VehicleFormDialog.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "views/async/Spawn.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SearchField.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StaggeredEntrance.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

// Vehicle cards in rows: each at most 340 wide and 178 high, 12 apart, as
// many in a row as fit.
class VehicleGrid : public QWidget {
public:
    static constexpr int maxCellWidth = 340;
    static constexpr int cellHeight = 178;
    static constexpr int gap = 12;

    explicit VehicleGrid(QWidget* parent = nullptr) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    void add(QWidget* cell)
    {
        cell->setParent(this);
        cells_.push_back(cell);
        updateGeometry();
    }
    static int columnsFor(int width)
    {
        return std::max(1, (width + gap + maxCellWidth - 1) / (maxCellWidth + gap));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int rows = (int(cells_.size()) + columnsFor(width) - 1) / columnsFor(width);
        return rows == 0 ? 0 : rows * cellHeight + (rows - 1) * gap;
    }
    QSize sizeHint() const override { return {maxCellWidth, heightForWidth(maxCellWidth * 2)}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int columns = columnsFor(width());
        const int cellWidth = std::min(maxCellWidth, (width() - (columns - 1) * gap) / columns);
        for (size_t i = 0; i < cells_.size(); ++i) {
            const int col = int(i) % columns;
            const int row = int(i) / columns;
            cells_[i]->setGeometry(col * (cellWidth + gap), row * (cellHeight + gap), cellWidth,
                                   cellHeight);
        }
    }

private:
    std::vector<QWidget*> cells_;
};

namespace {

QColor chipColor(std::optional<VehicleFleetStatus> status)
{
    if (!status) {
        return c::textMuted;
    }
    switch (*status) {
    case VehicleFleetStatus::available:
        return c::success;
    case VehicleFleetStatus::issued:
        return c::accent;
    case VehicleFleetStatus::reserved:
        return QColor(0x93, 0xC5, 0xFD);
    case VehicleFleetStatus::service:
        return c::warning;
    case VehicleFleetStatus::unavailable:
        break;
    }
    return c::error;
}

// A status chip: a dot in its colour, the label, " · " and the count; the
// chosen one tinted with its colour and bordered by it.
class StatusChip : public QAbstractButton {
public:
    StatusChip(const QString& text, QColor color, bool selected, QWidget* parent = nullptr)
        : QAbstractButton(parent), color_(color)
    {
        setText(text);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        setFont(views::theme::font(TextRole::labelLarge));
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 40, 32}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = isChecked() ? color_ : c::card;
        if (isChecked()) {
            fill.setAlphaF(0.16);
        }
        p.setPen(QPen(isChecked() ? color_ : c::border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(QPointF(16, height() / 2.0), 3.5, 3.5);
        QFont f = font();
        f.setBold(isChecked());
        p.setFont(f);
        p.setPen(isChecked() ? c::text : c::textSecondary);
        p.drawText(QRectF(26, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QColor color_;
};

QWidget* vehicleCard(services::AppServices& services, const store::Vehicle& vehicle,
                     VehicleFleetStatus status, std::optional<qint64> mileage, QWidget* page)
{
    auto* card = new views::SurfaceCard(nullptr, 14);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(photoBox(vehicle.photoPath(), 64, 64, 10, 30), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(new views::RegistrationPlateBadge(vehicle.registrationNumber(), true), 0,
                      Qt::AlignLeft);
    const QString name = vehicleName(vehicle);
    auto* title = new views::ElidedLabel(
        name.isEmpty() ? QStringLiteral("Marka i model nieuzupełnione") : name, 2);
    title->setObjectName(QStringLiteral("vehicleName"));
    QFont titleFont = views::theme::font(TextRole::titleMedium);
    if (name.isEmpty()) {
        titleFont.setItalic(true);
        title->setColor(c::textMuted);
    }
    title->setFont(titleFont);
    column->addWidget(title);
    column->addStretch(1);
    auto* statusRow = new QHBoxLayout;
    auto* pill = new views::StatusPill(vehicleStatusLabel(status), vehicleStatusTone(status));
    pill->setObjectName(QStringLiteral("fleetStatusPill"));
    statusRow->addWidget(pill);
    statusRow->addStretch(1);
    if (mileage) {
        QLabel* km = views::theme::makeLabel(QString::number(*mileage) + QStringLiteral(" km"),
                                             TextRole::bodySmall);
        km->setObjectName(QStringLiteral("mileage"));
        views::theme::setTone(km, "muted");
        statusRow->addWidget(km);
    }
    column->addLayout(statusRow);
    const QString vin = vehicle.vin().value_or(QString());
    if (vehicle.productionYear() || !vin.isEmpty()) {
        auto* extra = new QHBoxLayout;
        extra->setSpacing(8);
        if (vehicle.productionYear()) {
            extra->addWidget(new views::StatusPill(QString::number(*vehicle.productionYear()),
                                                   store::StatusTone::neutral));
        }
        if (!vin.isEmpty()) {
            auto* vinLabel = new views::ElidedLabel(QStringLiteral("VIN ") + vin, 1);
            vinLabel->setFont(views::theme::font(TextRole::bodySmall));
            vinLabel->setColor(c::textMuted);
            extra->addWidget(vinLabel, 1);
        } else {
            extra->addStretch(1);
        }
        column->addLayout(extra);
    }
    row->addLayout(column, 1);
    card->body()->addLayout(row);
    const QString id = vehicle.id();
    auto* tappable = new views::TappableCard(card, [&services, page, id] {
        views::spawn(page, VehicleDetailsScreen::open(page, services, id));
    });
    tappable->setObjectName(QStringLiteral("vehicleCard"));
    return tappable;
}

QWidget* alertTile(services::AppServices& services, const ComplianceAlert& alert,
                   const store::DateTime& now, QWidget* page)
{
    const bool overdue = alert.status == ComplianceStatus::overdue;
    const QColor color = overdue ? c::error : c::warning;
    auto* card = new views::SurfaceCard(nullptr, QMargins(12, 8, 12, 8), color);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new views::IconView(*complianceGlyph(alert.status), color, 18));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* head = new views::ElidedLabel(
        alert.vehicle.registrationNumber() + QStringLiteral(" · ") + alert.label, 1);
    QFont bold = views::theme::font(TextRole::labelLarge);
    bold.setBold(true);
    head->setFont(bold);
    texts->addWidget(head);
    auto* due = new views::ElidedLabel(complianceText(alert.dueDate, now), 1);
    due->setObjectName(QStringLiteral("alertText"));
    due->setFont(views::theme::font(TextRole::bodySmall));
    due->setColor(color);
    texts->addWidget(due);
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    const QString id = alert.vehicle.id();
    auto* tappable = new views::TappableCard(card, [&services, page, id] {
        views::spawn(page, VehicleDetailsScreen::open(page, services, id));
    });
    tappable->setObjectName(QStringLiteral("alertTile"));
    tappable->setFixedWidth(224);
    return tappable;
}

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
    stateBox_ = frame.stateBox;
    content_ = frame.content;
    QVBoxLayout* contentColumn = frame.contentColumn;
    alerts_ = new QVBoxLayout;
    contentColumn->addLayout(alerts_);
    auto* search = new views::SearchField(QStringLiteral("Szukaj po rejestracji, marce lub VIN…"));
    search->setObjectName(QStringLiteral("vehicleSearch"));
    connect(search, &views::SearchField::textChanged, this, [this](const QString& text) {
        search_ = text;
        rebuild();
    });
    searchField_ = search;
    contentColumn->addWidget(search);
    chips_ = new QVBoxLayout;
    contentColumn->addLayout(chips_);
    results_ = new QVBoxLayout;
    contentColumn->addLayout(results_);

    const FleetModel model(services_.vehicles, services_.protocols, services_.clients,
                           services_.reservations, services_.clock);
    fleet_ = model.watch(this);
    protocols_ = services_.protocols.watchAll(this);
    connect(fleet_, &store::CombinedWatchBase::changed, this, &VehiclesPage::rebuild);
    connect(protocols_, &store::WatchBase::changed, this, &VehiclesPage::rebuild);
    rebuild();
}

void VehiclesPage::setStatusFilter(std::optional<VehicleFleetStatus> status)
{
    statusFilter_ = status;
    rebuild();
}

void VehiclesPage::onNewVehicle()
{
    openNewRecordForm<VehicleFormDialog>(this, services_);
}

void VehiclesPage::rebuild()
{
    clearLayout(stateBox_);
    clearLayout(alerts_);
    clearLayout(chips_);
    clearLayout(results_);
    content_->hide();
    if (views::addPendingState(stateBox_, *fleet_, fleet_->hasData(),
                               QStringLiteral("Nie udało się wczytać listy pojazdów."),
                               QStringLiteral("vehiclesError"))) {
        return;
    }
    if (fleet_->value().vehicles.empty()) {
        showAddFirst(stateBox_,
                     {Glyph::vehicles, QStringLiteral("Nie masz jeszcze żadnych pojazdów"),
                      QStringLiteral("Dodaj auta zastępcze, którymi dysponuje warsztat. Przy "
                                     "każdym wydaniu wybierzesz jedno z nich."),
                      QStringLiteral("Dodaj pierwszy pojazd"), QStringLiteral("addFirstVehicle"),
                      QStringLiteral("vehiclesEmpty")},
                     [this] { onNewVehicle(); });
        return;
    }
    showContent(fleet_->value());
}

void VehiclesPage::showContent(const FleetSnapshot& snapshot)
{
    const store::DateTime now = services_.clock.nowLocal();
    const QHash<QString, VehicleFleetStatus> statuses = vehicleStatusesAt(snapshot, now);
    const QString query = store::trimmed(search_).toLower();
    std::vector<const store::Vehicle*> kept;
    for (const store::Vehicle& v : snapshot.vehicles) {
        if ((query.isEmpty() || matchesVehicleSearch(v, query)) &&
            (!statusFilter_ || statuses.value(v.id()) == *statusFilter_)) {
            kept.push_back(&v);
        }
    }
    const QHash<QString, qint64> mileage = protocols_->hasData()
                                               ? latestMileageByVehicle(protocols_->value())
                                               : QHash<QString, qint64>{};

    content_->show();
    if (QWidget* strip = alertStrip(snapshot.vehicles)) {
        alerts_->addWidget(strip);
    }
    chips_->addWidget(chipBar(statuses, int(snapshot.vehicles.size())));
    if (kept.empty()) {
        const QString text =
            query.isEmpty()
                ? QStringLiteral("Żaden pojazd nie pasuje do wybranego filtra.")
                : QStringLiteral("Żaden pojazd nie pasuje do \"") + search_ + QStringLiteral("\".");
        auto* none = new views::EmptyState(Glyph::search, QStringLiteral("Brak wyników"), text);
        none->setObjectName(QStringLiteral("noResults"));
        results_->addSpacing(24);
        results_->addWidget(none);
        return;
    }
    auto* grid = new VehicleGrid;
    grid->setObjectName(QStringLiteral("vehicleGrid"));
    for (size_t i = 0; i < kept.size(); ++i) {
        const store::Vehicle& v = *kept[i];
        const std::optional<qint64> km =
            mileage.contains(v.id()) ? std::optional(mileage.value(v.id())) : std::nullopt;
        grid->add(new views::StaggeredEntrance(
            int(i), vehicleCard(services_, v, statuses.value(v.id()), km, this)));
    }
    results_->addWidget(grid);
}

QWidget* VehiclesPage::alertStrip(const std::vector<store::Vehicle>& vehicles)
{
    const store::DateTime now = services_.clock.nowLocal();
    const std::vector<ComplianceAlert> alerts = complianceAlerts(vehicles, now);
    if (alerts.empty()) {
        return nullptr;
    }
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("alertStrip"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new views::SectionTitle(QStringLiteral("Wymaga uwagi (") +
                                              QString::number(alerts.size()) + QLatin1Char(')')));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(60 + 12);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* rowBox = new QWidget;
    auto* row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (const ComplianceAlert& alert : alerts) {
        QWidget* tile = alertTile(services_, alert, now, this);
        tile->setFixedHeight(60);
        row->addWidget(tile);
    }
    row->addStretch(1);
    scroll->setWidget(rowBox);
    column->addWidget(scroll);
    return box;
}

QWidget* VehiclesPage::chipBar(const QHash<QString, VehicleFleetStatus>& statuses, int total)
{
    std::array<int, 5> counts{};
    for (VehicleFleetStatus s : statuses) {
        ++counts[size_t(s)];
    }
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("statusChips"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto addChip = [&](std::optional<VehicleFleetStatus> status, const QString& label, int count) {
        auto* chip = new StatusChip(label + QStringLiteral(" · ") + QString::number(count),
                                    chipColor(status), statusFilter_ == status, bar);
        chip->setObjectName(status ? QStringLiteral("chip_") + store::enumName(*status)
                                   : QStringLiteral("chip_all"));
        connect(chip, &QAbstractButton::clicked, this, [this, status] { setStatusFilter(status); });
        row->addWidget(chip);
    };
    addChip(std::nullopt, QStringLiteral("Wszystkie"), total);
    for (VehicleFleetStatus s : store::enumValues<VehicleFleetStatus>()) {
        addChip(s, vehicleStatusLabel(s), counts[size_t(s)]);
    }
    row->addStretch(1);
    return bar;
}

}  // namespace welmora::fleet
