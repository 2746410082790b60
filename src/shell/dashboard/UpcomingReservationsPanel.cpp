/*
 * Turns a fleet snapshot into a card of upcoming reservations with a calendar button in its
 * header. showSnapshot looks up the vehicles by id, asks upcomingReservations what to show and
 * sums that up in a key; if the key is turned down, the present card stays. Otherwise it builds a
 * whole new card, with one reservationRow per event or an empty state, and hands it to setContent.
 */
#include "shell/dashboard/UpcomingReservationsPanel.h"

#include "services/AppServices.h"
#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/DashboardWidgets.h"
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
using views::icons::Glyph;

namespace {

// An empty outlined box that takes the place of the plate in a row whose vehicle is not known.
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
        // Moved in by half a pixel so that the 1 px outline falls on whole pixels and is not cut
        // off at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// The vehicle may be null: the row then shows the gap for a plate and leaves the registration out
// of its second line.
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
    // Joins only the parts there are: "KR 1234" and "Odbiór" give "KR 1234  ·  Odbiór", one alone
    // stands without a separator, and none gives an empty line.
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
    : FleetPanel(services, fleet, QStringLiteral("Nie udało się wczytać rezerwacji."), parent)
{
    setObjectName(QStringLiteral("upcomingReservationsPanel"));
    // Called from this constructor, where virtual calls already reach this class's showSnapshot;
    // during the base constructor they would not.
    watchFleet();
}

void UpcomingReservationsPanel::showSnapshot(const fleet::FleetSnapshot& snapshot)
{
    // The pointers lead into the snapshot and are good only while it lives. They are used within
    // this call alone; the rows take the registration text, not the vehicle.
    QHash<QString, const store::Vehicle*> vehicles;
    for (const store::Vehicle& vehicle : snapshot.vehicles) {
        vehicles.insert(vehicle.id(), &vehicle);
    }
    const UpcomingReservations upcoming =
        upcomingReservations(snapshot, services_.clock.nowLocal());
    // The key has to hold whatever the card shows: the total decides the header's subtitle, and
    // each event adds its title, subtitle, start and plate. A value shown in a row but missing
    // here would not be redrawn when it alone changes.
    QString key = QString::number(upcoming.total);
    for (const fleet::FleetEvent& event : upcoming.shown) {
        const store::Vehicle* vehicle = vehicles.value(event.vehicleId);
        key += QLatin1Char('|') + event.id + QLatin1Char(' ') + event.title + QLatin1Char(' ') +
               event.subtitle.value_or(QString()) + QLatin1Char(' ') + event.start.toString() +
               QLatin1Char(' ') + (vehicle ? vehicle->registrationNumber() : QString());
    }
    if (!takeShownKey(key)) {
        return;
    }
    auto* card = new views::SurfaceCard(nullptr, 20);
    card->setObjectName(QStringLiteral("upcomingCard"));
    card->body()->setSpacing(0);
    auto* calendar = new QPushButton(QStringLiteral("Kalendarz"));
    calendar->setObjectName(QStringLiteral("upcomingCalendar"));
    views::theme::setVariant(calendar, "text");
    calendar->setCursor(Qt::PointingHandCursor);
    // The card is the context object, so the connection ends when the card is destroyed.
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
        // value() gives null for a vehicle id that the snapshot does not have, which
        // reservationRow accepts.
        card->body()->addWidget(reservationRow(event, vehicles.value(event.vehicleId)));
    }
    if (upcoming.shown.empty()) {
        auto* empty = new views::EmptyState(
            Glyph::calendarPlus, QStringLiteral("Brak nadchodzących rezerwacji"),
            QStringLiteral("Zaplanuj wydanie z wyprzedzeniem w kalendarzu floty — pojawi się "
                           "tutaj."));
        empty->setObjectName(QStringLiteral("upcomingEmpty"));
        empty->setContentsMargins(0, 16, 0, 16);
        card->body()->addWidget(empty);
    }
    setContent(card);
}

}  // namespace welmora::shell
