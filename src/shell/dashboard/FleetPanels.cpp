/*
 * Builds three fleet views of the dashboard: four state tiles, a donut with its legend, and the
 * next reservations. Each listens to a fleet stream, the tiles also to the open handovers, and
 * answers a delivery in rebuild(). That method works out the figures for the current local time,
 * condenses them into a text key and stops when the key equals shownKey_; otherwise it builds a
 * new widget tree and puts it into the ContentSlot. Clicks lead to other pages by setting
 * navigationRequest.
 */
#include "services/AppServices.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/DashboardCharts.h"
#include "shell/dashboard/DashboardPanels.h"
#include "shell/dashboard/DashboardWidgets.h"
#include "shell/dashboard/FleetStateTile.h"
#include "shell/dashboard/FramedBox.h"
#include "shell/dashboard/LoadingCard.h"
#include "shell/dashboard/ResponsiveGrid.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;
using store::VehicleFleetStatus;
using views::icons::Glyph;

namespace {

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// An absent figure gives a dash and a present 0 gives "0", so the two stay apart both in the tile
// and in the key.
QString valueText(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QStringLiteral("—");
}

// The 1 px gaps of a grid of tiles drawn as dividers.
class DividedGrid : public ResponsiveGrid {
public:
    DividedGrid(QList<QWidget*> items)
        : ResponsiveGrid(items, 4, 2, int(kFleetTilesOneRowWidth), 1, 1)
    {
        // The base class gets the same list; this copy is what paintEvent() walks to find the
        // gaps.
        items_ = items;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (QWidget* item : items_) {
            const QRect g = item->geometry();
            // QRect::right() is the last column inside the tile, so right() + 1 is the gap: a tile
            // at x = 0 that is 100 px wide has right() = 99 and its divider at x = 100. A tile
            // that reaches the grid's edge gets none.
            if (g.right() + 1 < width()) {
                p.fillRect(QRect(g.right() + 1, g.top(), 1, g.height()), c::border);
            }
            // This line spans the whole grid, so it also fills the crossings of the gaps, which
            // the vertical dividers, only as tall as their tile, leave out. Tiles of one row draw
            // the same line again.
            if (g.bottom() + 1 < height()) {
                p.fillRect(QRect(0, g.bottom() + 1, width(), 1), c::border);
            }
        }
    }

private:
    QList<QWidget*> items_;
};

}  // namespace

// --- FleetStateTiles ---------------------------------------------------------------------

FleetStateTiles::FleetStateTiles(services::AppServices& services, fleet::FleetStream* fleet,
                                 ProtocolsWatch* openHandovers, QWidget* parent)
    : QWidget(parent),
      services_(services),
      fleet_(fleet),
      open_(openHandovers),
      slot_(new ContentSlot)
{
    setObjectName(QStringLiteral("fleetStateTiles"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new FramedBox;
    box->body()->addWidget(slot_);
    layout->addWidget(box);
    // Called without waiting for a delivery, so the tiles stand from the start. The key always
    // holds five separators, so this first call differs from the empty shownKey_ and does build.
    rebuild();
    fleet_->listen(this, [this](const fleet::FleetStream&) { rebuild(); });
    open_->listen(this, [this](const ProtocolsWatch&) { rebuild(); });
}

void FleetStateTiles::rebuild()
{
    // Gives the reference below an empty list to bind to while the open handovers have no data.
    static const std::vector<store::Protocol> none;
    // Both sources must have data. With one of them missing, the null snapshot or the empty list
    // passed below means "not known", not "no cars" or "no handovers", and this flag carries that
    // difference.
    const bool ready = fleet_->hasData() && open_->hasData();
    const std::vector<store::Protocol>& open = open_->hasData() ? open_->value() : none;
    const FleetTileFigures f = fleetTileFigures(fleet_->hasData() ? &fleet_->value() : nullptr,
                                                open, ready, services_.clock.nowLocal());
    // The captions belong to the key, so a caption that changes while the four numbers stay the
    // same still rebuilds the tiles.
    const QString key =
        QStringList({valueText(f.available), valueText(f.issued), valueText(f.pending),
                     valueText(f.overdue), f.pendingCaption, f.overdueCaption})
            .join(QLatin1Char('|'));
    if (key == shownKey_) {
        return;
    }
    shownKey_ = key;
    // The click handlers keep this pointer, so the services have to outlive the tiles.
    services::AppServices* s = &services_;
    auto* available = new FleetStateTile(valueText(f.available), QStringLiteral("Dostępne"),
                                         QStringLiteral("Gotowe do wydania"), c::success,
                                         [s] { s->navigationRequest.set(4); });
    available->setObjectName(QStringLiteral("tileAvailable"));
    auto* issued = new FleetStateTile(valueText(f.issued), QStringLiteral("Wydane"),
                                      QStringLiteral("Aktualnie u klientów"), c::text,
                                      [s] { s->navigationRequest.set(1); });
    issued->setObjectName(QStringLiteral("tileIssued"));
    // The empty last argument means no action: unlike the first two tiles, the pending and overdue
    // ones lead nowhere. Their colour leaves the plain text colour only when the matching flag is
    // set.
    auto* pending = new FleetStateTile(valueText(f.pending), QStringLiteral("Oczekujące zwroty"),
                                       f.pendingCaption, f.anyPending ? c::warning : c::text, {});
    pending->setObjectName(QStringLiteral("tilePending"));
    auto* overdue = new FleetStateTile(valueText(f.overdue), QStringLiteral("Problemy"),
                                       f.overdueCaption, f.anyOverdue ? c::error : c::text, {});
    overdue->setObjectName(QStringLiteral("tileOverdue"));
    slot_->setContent(new DividedGrid({available, issued, pending, overdue}));
}

// --- FleetStatusPanel --------------------------------------------------------------------

namespace {

// "67%" over "wykorzystanie", amber from 85 % on.
QWidget* utilisationCard(int percent)
{
    const bool high = percent >= 85;
    const QColor accent = high ? c::warning : c::accent;
    class Box : public QWidget {
    public:
        Box(QColor accent, QColor fill) : accent_(accent), fill_(fill) {}

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(fill_);
            p.setPen(QPen(withAlpha(accent_, 0.25), 1));
            // The half-pixel inset keeps the 1 px outline whole: in a box 100 px wide the pen's
            // centre runs from 0.5 to 99.5 and its stroke covers 0 to 100. Without it the outer
            // half of the stroke would be clipped.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }

    private:
        QColor accent_;
        QColor fill_;
    };
    auto* box = new Box(accent, high ? c::warningContainer : c::accentContainer);
    box->setObjectName(QStringLiteral("utilisationCard"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(0);
    QLabel* value = plainLabel(QString::number(percent) + QLatin1Char('%'),
                               views::theme::fontPx(17, QFont::ExtraBold, -0.3), accent);
    value->setObjectName(QStringLiteral("utilisationValue"));
    value->setAlignment(Qt::AlignRight);
    QLabel* word =
        plainLabel(QStringLiteral("wykorzystanie"), views::theme::fontPx(11.5), c::textMuted);
    word->setAlignment(Qt::AlignRight);
    layout->addWidget(value);
    layout->addWidget(word);
    // Fixed in both directions holds the card at its size hint, so a wide header does not stretch
    // it.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// The coloured mark of a legend row. Its fixed 11 px and the 12 px after it make the label of each
// row start at x = 23.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QColor colour) : colour_(colour) { setFixedSize(11, 11); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor colour_;
};

// The label takes the spare width and the share has a fixed one, so the counts of all rows end at
// the same x whatever their digits: in a row 300 px wide at 300 - 38 - 6 = 256.
QWidget* legendRow(const FleetStatusStyle& style, int count, int total)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("legendRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(0);
    layout->addWidget(new StatusDot(style.colour));
    layout->addSpacing(12);
    auto* label = new views::ElidedLabel(style.label);
    label->setObjectName(QStringLiteral("legendLabel"));
    label->setFont(views::theme::fontPx(14.5));
    label->setColor(c::text);
    layout->addWidget(label, 1);
    QLabel* number =
        plainLabel(QString::number(count), views::theme::fontPx(14.5, QFont::ExtraBold), c::text);
    number->setObjectName(QStringLiteral("legendCount"));
    layout->addWidget(number);
    layout->addSpacing(6);
    QLabel* share = plainLabel(QString::number(sharePercent(count, total)) + QLatin1Char('%'),
                               views::theme::fontPx(12.5), c::textMuted);
    share->setObjectName(QStringLiteral("legendShare"));
    share->setFixedWidth(38);
    share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(share);
    return row;
}

}  // namespace

FleetStatusPanel::FleetStatusPanel(services::AppServices& services, fleet::FleetStream* fleet,
                                   QWidget* parent)
    : QWidget(parent), services_(services), stream_(fleet), slot_(new ContentSlot)
{
    setObjectName(QStringLiteral("fleetStatusPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slot_);
    // The loading card goes in before listen(), because the stream may deliver at once and
    // rebuild() would then set the real content, which a later loading card would cover.
    slot_->setContent(new LoadingCard);
    stream_->listen(this, [this](const fleet::FleetStream&) { rebuild(); });
}

// Runs only from the stream's listener, so there is a snapshot or an error to show.
// FleetStateTiles also calls its rebuild() straight from the constructor and therefore has to ask
// hasData() first.
void FleetStatusPanel::rebuild()
{
    if (stream_->hasError()) {
        // With the key cleared, the next good snapshot always builds, even when its counts are
        // those shown before the error.
        shownKey_.clear();
        slot_->setContent(
            panelError(QStringLiteral("Nie udało się wczytać stanu floty."), stream_->errorText()));
        return;
    }
    const fleet::FleetSnapshot& snapshot = stream_->value();
    const StatusCounts shown = statusCounts(snapshot, services_.clock.nowLocal());
    // The leading word keeps the key from ever equalling a cleared one, and the spaces keep the
    // numbers apart: 1 and 12 give "counts 1 12", while 11 and 2 give "counts 11 2".
    QString key = QStringLiteral("counts");
    for (int n : shown) {
        key += QLatin1Char(' ') + QString::number(n);
    }
    if (key == shownKey_) {
        return;
    }
    shownKey_ = key;
    // An empty fleet gets a card of its own and returns here, so no donut, legend or percentage is
    // built for it.
    if (snapshot.vehicles.empty()) {
        auto* card = new views::SurfaceCard(nullptr, QMargins(16, 32, 16, 32));
        card->setObjectName(QStringLiteral("fleetStatusEmpty"));
        card->body()->addWidget(new views::EmptyState(
            Glyph::vehicles, QStringLiteral("Brak pojazdów we flocie"),
            QStringLiteral("Dodaj pierwszy pojazd, żeby zobaczyć jego stan.")));
        slot_->setContent(card);
        return;
    }
    const StatusCounts& counts = shown;
    const int total = totalOf(counts);
    // May hold no value; the header then gets a null widget in place of the utilisation card.
    const std::optional<int> share = utilisationPercent(counts);
    auto* card = new views::SurfaceCard(nullptr, 20);
    card->setObjectName(QStringLiteral("fleetStatusCard"));
    card->body()->setSpacing(0);
    card->body()->addWidget(
        new views::SectionHeader(Glyph::vehicles, QStringLiteral("Stan floty"),
                                 QStringLiteral("Kto ma auto, a co stoi wolne — na teraz."),
                                 share ? utilisationCard(*share) : nullptr));
    card->body()->addSpacing(24);
    auto* donut = new FleetDonut;
    donut->setFigures(donutSegments(counts), total);
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("fleetLegend"));
    auto* rows = new QVBoxLayout(legend);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // This stretch and its twin after the loop centre the rows vertically when the legend is given
    // more height than they need, as it can be beside the donut with its fixed side.
    rows->addStretch(1);
    // The status value doubles as the index into counts, so the rows follow the order of the enum.
    // A status without cars gets no row: counts of 3, 0 and 1 make two rows.
    for (int i = 0; i < kFleetStatusCount; ++i) {
        const int count = counts[size_t(i)];
        if (count > 0) {
            rows->addWidget(
                legendRow(fleetStatusStyle(static_cast<VehicleFleetStatus>(i)), count, total));
        }
    }
    rows->addStretch(1);
    auto* body = new ResponsiveGrid({donut, legend}, 2, 1, int(kFleetPanelSideBySideWidth), 32, 20);
    body->setObjectName(QStringLiteral("fleetStatusBody"));
    body->setNarrowAlignment(donut, Qt::AlignHCenter);
    // Side by side, the legend takes the spare width, since the donut cannot grow.
    body->setWideStretches({0, 1});
    card->body()->addWidget(body);
    // Takes up extra height, so that a card stretched by its surroundings keeps its content at the
    // top.
    card->body()->addStretch(1);
    slot_->setContent(card);
}

// --- UpcomingReservationsPanel --------------------------------------------------------------

namespace {

// Stands where the plate would be when the snapshot has no vehicle for a reservation, so the row
// keeps its first column.
class PlateGap : public QWidget {
public:
    PlateGap() { setFixedSize(72, 26); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c::border, 1));
        p.setBrush(c::background);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// `vehicle` may be null. Both arguments are read only while the row is built; the row keeps no
// pointer to them.
QWidget* reservationRow(const fleet::FleetEvent& event, const store::Vehicle* vehicle)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("upcomingRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(12);
    if (vehicle) {
        layout->addWidget(new views::RegistrationPlateBadge(vehicle->registrationNumber(), true));
    } else {
        auto* gap = new PlateGap;
        gap->setObjectName(QStringLiteral("upcomingPlateGap"));
        layout->addWidget(gap);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new views::ElidedLabel(event.title);
    title->setObjectName(QStringLiteral("upcomingTitle"));
    title->setFont(views::theme::fontPx(14, QFont::DemiBold));
    title->setColor(c::text);
    // Joining a list leaves no stray separator: with a vehicle but no subtitle the line is the
    // registration number alone, and with neither it is empty.
    QStringList parts;
    if (vehicle) {
        parts << vehicle->registrationNumber();
    }
    if (event.subtitle) {
        parts << *event.subtitle;
    }
    auto* sub = new views::ElidedLabel(parts.join(QStringLiteral("  ·  ")));
    sub->setObjectName(QStringLiteral("upcomingSubtitle"));
    sub->setFont(views::theme::fontPx(12));
    sub->setColor(c::textMuted);
    texts->addWidget(title);
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    layout->addSpacing(-4);
    QLabel* when =
        plainLabel(event.start.toLocal().toQDateTime().toString(QStringLiteral("dd.MM, HH:mm")),
                   views::theme::fontPx(12.5, QFont::DemiBold), c::textSecondary);
    when->setObjectName(QStringLiteral("upcomingStart"));
    layout->addWidget(when);
    return row;
}

}  // namespace

UpcomingReservationsPanel::UpcomingReservationsPanel(services::AppServices& services,
                                                     fleet::FleetStream* fleet, QWidget* parent)
    : QWidget(parent), services_(services), stream_(fleet), slot_(new ContentSlot)
{
    setObjectName(QStringLiteral("upcomingReservationsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slot_);
    slot_->setContent(new LoadingCard);
    stream_->listen(this, [this](const fleet::FleetStream&) { rebuild(); });
}

void UpcomingReservationsPanel::rebuild()
{
    if (stream_->hasError()) {
        shownKey_.clear();
        slot_->setContent(
            panelError(QStringLiteral("Nie udało się wczytać rezerwacji."), stream_->errorText()));
        return;
    }
    const fleet::FleetSnapshot& snapshot = stream_->value();
    // Saves a scan of the fleet for each reservation. The pointers lead into the snapshot's own
    // vector, so they must not be kept beyond this call.
    QHash<QString, const store::Vehicle*> vehicles;
    for (const store::Vehicle& vehicle : snapshot.vehicles) {
        vehicles.insert(vehicle.id(), &vehicle);
    }
    const UpcomingReservations upcoming =
        upcomingReservations(snapshot, services_.clock.nowLocal());
    // The key holds what the rows display, so an edited title, start or plate builds a new card,
    // while a change to a car without a shown reservation does not. The total in front keeps the
    // key non-empty when nothing is planned: it is then "0".
    QString key = QString::number(upcoming.total);
    for (const fleet::FleetEvent& event : upcoming.shown) {
        // QHash::value() gives a null pointer for an unknown id; that becomes an empty plate in
        // the key and a PlateGap in the row.
        const store::Vehicle* vehicle = vehicles.value(event.vehicleId);
        key += QLatin1Char('|') + event.id + QLatin1Char(' ') + event.title + QLatin1Char(' ') +
               event.subtitle.value_or(QString()) + QLatin1Char(' ') + event.start.toString() +
               QLatin1Char(' ') + (vehicle ? vehicle->registrationNumber() : QString());
    }
    if (key == shownKey_) {
        return;
    }
    shownKey_ = key;
    auto* card = new views::SurfaceCard(nullptr, 20);
    card->setObjectName(QStringLiteral("upcomingCard"));
    card->body()->setSpacing(0);
    auto* calendar = new QPushButton(QStringLiteral("Kalendarz"));
    calendar->setObjectName(QStringLiteral("upcomingCalendar"));
    views::theme::setVariant(calendar, "text");
    calendar->setCursor(Qt::PointingHandCursor);
    // The card is the context object, so the connection ends with it. The lambda reaches services_
    // through the panel, which therefore has to live as long as the card.
    connect(calendar, &QPushButton::clicked, card, [this] { services_.navigationRequest.set(1); });
    auto* header = new views::SectionHeader(
        Glyph::calendarClock, QStringLiteral("Najbliższe rezerwacje"),
        upcoming.total > 0 ? QStringLiteral("Zaplanowane wydania z kalendarza floty.")
                           : QStringLiteral("Nic zaplanowanego z wyprzedzeniem."),
        calendar);
    header->setObjectName(QStringLiteral("upcomingHeader"));
    card->body()->addWidget(header);
    card->body()->addSpacing(8);
    for (const fleet::FleetEvent& event : upcoming.shown) {
        card->body()->addWidget(reservationRow(event, vehicles.value(event.vehicleId)));
    }
    // The loop above adds nothing for an empty list, and the card would be left with its header
    // alone.
    if (upcoming.shown.empty()) {
        auto* empty = new views::EmptyState(
            Glyph::calendarPlus, QStringLiteral("Brak nadchodzących rezerwacji"),
            QStringLiteral("Zaplanuj wydanie z wyprzedzeniem w kalendarzu floty — pojawi się "
                           "tutaj."));
        empty->setObjectName(QStringLiteral("upcomingEmpty"));
        empty->setContentsMargins(0, 16, 0, 16);
        card->body()->addWidget(empty);
    }
    // Set last, when the card is complete; the early returns above leave the slot with the content
    // it had or with the error card.
    slot_->setContent(card);
}

}  // namespace welmora::shell
