/*
 * Lays out the calendar's side panel once, in the constructor: a fixed header, a divider, and a
 * scrolling body that is filled for an event or for a vehicle. A selected event wins over a
 * selected vehicle, and the vehicle then only supplies the plate shown in the event's body.
 * Nothing is updated in place, so statuses, texts and the proposed reservation start belong to the
 * `now` the panel was built with. Clicks leave through the callbacks in `actions_`, or start the
 * vehicle and protocol detail dialogs through the services. The click handlers keep copies of what
 * they need, because the selection and the event list are only borrowed during construction.
 */
#include "fleet/ui/CalendarSidePanel.h"

#include "fleet/core/VehicleRules.h"
#include "fleet/ui/CalendarUi.h"
#include "fleet/ui/FleetButtons.h"
#include "services/AppServices.h"
#include "views/async/Spawn.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

// Makes a wrapping label without a parent; the layout it is added to gives it one.
QLabel* textLabel(const QString& text, qreal px, int weight, const QColor& color,
                  const QString& objectName = {})
{
    auto* label = new QLabel(text);
    // QLabel guesses the format by default, so a text that looks like markup would be rendered as
    // rich text instead of being shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(views::theme::fontPx(px, weight));
    // `name()` gives the colour as #rrggbb, so an alpha value in `color` has no effect here.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    label->setObjectName(objectName);
    return label;
}

// Builds one tappable event line: the icon, then the title above the time range. The colours and
// the glyph come from the event's style at `now`, so the same event can look different in a panel
// built later.
QWidget* eventRow(const FleetEvent& event, const DateTime& now, std::function<void()> onTap)
{
    const FleetEventStyle& style = event.style(now);
    auto* card = new views::SurfaceCard(nullptr, QMargins(12, 10, 12, 10), rgb(style.accent));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new views::IconView(eventStyleGlyph(style.key), rgb(style.foreground), 16));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new views::ElidedLabel(event.title, 1);
    title->setObjectName(QStringLiteral("panelEventTitle"));
    title->setFont(views::theme::fontPx(13, QFont::DemiBold));
    texts->addWidget(title);
    auto* range = new views::ElidedLabel(panelRangeText(event), 1);
    range->setObjectName(QStringLiteral("panelEventRange"));
    range->setFont(views::theme::fontPx(11.5));
    range->setColor(c::textMuted);
    texts->addWidget(range);
    // The stretch gives the texts all the width the icon leaves.
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    auto* tappable = new views::TappableCard(card, std::move(onTap));
    tappable->setObjectName(QStringLiteral("panelEventRow"));
    return tappable;
}

// Makes a secondary button. The button is also the connection's context object, so the callback
// goes away with it; callbacks that capture the panel rely on the button being inside that panel.
QPushButton* outlinedButton(const QString& text, const QString& objectName, Glyph glyph,
                            std::function<void()> onClick)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    views::theme::setVariant(button, "outlined");
    button->setIcon(views::icons::icon(glyph, c::text, 16));
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, button, std::move(onClick));
    return button;
}

}  // namespace

// `services` is kept by reference and has to outlive the panel, while `selection`, `events` and
// `now` are read only until the constructor returns. With neither an event nor a vehicle selected,
// the panel shows an empty title and an empty body.
CalendarSidePanel::CalendarSidePanel(services::AppServices& services,
                                     const CalendarSelection& selection,
                                     const std::vector<FleetEvent>& events, const DateTime& now,
                                     Actions actions, QWidget* parent)
    : QWidget(parent), services_(services), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("calendarSidePanel"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    // The one pixel on the left keeps the child widgets off the border line that paintEvent draws
    // there.
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header(selection));
    column->addWidget(views::theme::makeDivider(this));

    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(0);
    if (selection.event) {
        buildEvent(body, *selection.event, selection.vehicle, now);
    } else if (selection.vehicle) {
        // `events` may hold the terms of other vehicles. They are filtered out before
        // buildVehicle, which derives the vehicle's status from whatever list it gets; the order
        // of the list is kept.
        std::vector<FleetEvent> own;
        for (const FleetEvent& event : events) {
            if (event.vehicleId == selection.vehicle->id()) {
                own.push_back(event);
            }
        }
        buildVehicle(body, *selection.vehicle, own, now);
    }
    // Takes up the spare height, so that a short body stays at the top instead of being spread
    // over the panel.
    body->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the scroll area, which makes the labels wrap and lets the
    // horizontal scroll bar stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
}

// The background goes first, since it covers the whole rectangle; the border is then a one pixel
// line at x = 0.
void CalendarSidePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), c::surface);
    p.fillRect(QRect(0, 0, 1, height()), c::border);
}

// Follows the same precedence as the constructor's body, event before vehicle, so the title and
// the body describe the same thing.
QWidget* CalendarSidePanel::header(const CalendarSelection& selection)
{
    QString title;
    QString subtitle;
    if (selection.event) {
        title = selection.event->title;
        subtitle = selection.event->subtitle.value_or(QString());
    } else if (selection.vehicle) {
        title = selection.vehicle->registrationNumber();
        subtitle = vehicleName(*selection.vehicle);
    }
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(20, 16, 12, 16);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new views::ElidedLabel(title, 2);
    titleLabel->setObjectName(QStringLiteral("panelTitle"));
    titleLabel->setFont(views::theme::font(TextRole::titleLarge));
    texts->addWidget(titleLabel);
    // An event without a subtitle gets no second label, which would otherwise leave an empty line
    // under the title.
    if (!subtitle.isEmpty()) {
        auto* sub = new views::ElidedLabel(subtitle, 1);
        sub->setObjectName(QStringLiteral("panelSubtitle"));
        sub->setFont(views::theme::font(TextRole::bodySmall));
        sub->setColor(c::textMuted);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("closePanel"));
    views::setIconTip(close, QStringLiteral("Zamknij panel"));
    close->setIcon(views::icons::icon(Glyph::close, c::textSecondary, 17));
    close->setIconSize(QSize(17, 17));
    views::theme::setVariant(close, "icon");
    connect(close, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so each callback in `actions_` is tested before
        // the call and a missing one makes its button do nothing.
        if (actions_.close) {
            actions_.close();
        }
    });
    // Aligned to the top so that the button stays level with the start of the title when the text
    // column grows taller.
    row->addWidget(close, 0, Qt::AlignTop);
    return box;
}

// Expects `events` to hold this vehicle's terms alone: the status pill, the current terms and the
// upcoming ones are all worked out from that list.
void CalendarSidePanel::buildVehicle(QVBoxLayout* body, const Vehicle& vehicle,
                                     const std::vector<FleetEvent>& events, const DateTime& now)
{
    const VehicleFleetStatus status = vehicleFleetStatusAt(events, now);
    body->addWidget(new views::SectionTitle(QStringLiteral("Stan")));
    body->addSpacing(8);
    auto* pill = new views::StatusPill(vehicleStatusLabel(status), calendarStatusTone(status));
    pill->setObjectName(QStringLiteral("vehicleStatusPill"));
    body->addWidget(pill, 0, Qt::AlignLeft);

    // Captures `now` by reference, which is fine only because the helper is used within this call.
    // It must not be stored or handed to a click handler.
    auto addRows = [this, body, &now](const std::vector<FleetEvent>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            // The gap goes between rows and not before the first: three rows get two gaps of 8 px,
            // and the space under the heading stays the same for any count.
            if (i > 0) {
                body->addSpacing(8);
            }
            // A copy for the click handler, since `list` is a local vector of buildVehicle and is
            // gone by the time of a click.
            const FleetEvent event = list[i];
            body->addWidget(eventRow(event, now, [this, event] {
                if (actions_.selectEvent) {
                    actions_.selectEvent(event);
                }
            }));
        }
    };
    const std::vector<FleetEvent> current = currentEvents(events, now);
    // The heading is left out when nothing is going on now. The upcoming section below differs: it
    // keeps its heading and shows a placeholder text when empty.
    if (!current.empty()) {
        body->addSpacing(24);
        body->addWidget(new views::SectionTitle(QStringLiteral("Teraz")));
        body->addSpacing(8);
        addRows(current);
    }
    body->addSpacing(24);
    body->addWidget(new views::SectionTitle(QStringLiteral("Najbliższe terminy")));
    body->addSpacing(8);
    const std::vector<FleetEvent> upcoming = upcomingEvents(events, now);
    if (upcoming.empty()) {
        body->addWidget(textLabel(QStringLiteral("Nic nie zaplanowane w tym widoku."), 12.5,
                                  QFont::Normal, c::textMuted, QStringLiteral("noUpcoming")));
    }
    // Adds nothing for an empty list, so the placeholder and the rows never appear together.
    addRows(upcoming);

    body->addSpacing(24);
    // Worked out when the panel is built, not at the click: a panel left open past midnight still
    // offers the start it was built with.
    const DateTime start = nextMorning(now);
    // The handler holds its own copy of the whole vehicle, because the callback needs the object
    // and `vehicle` refers to the caller's selection.
    QPushButton* reserve = filledButton(QStringLiteral("Zarezerwuj to auto"),
                                        QStringLiteral("reserveVehicle"), [this, vehicle, start] {
                                            if (actions_.newReservation) {
                                                actions_.newReservation(vehicle, start);
                                            }
                                        });
    reserve->setIcon(views::icons::icon(Glyph::calendarPlus, c::onAccent, 16));
    body->addWidget(reserve);
    body->addSpacing(8);
    // The details dialog needs just the id, so this handler copies that instead of the vehicle.
    const QString id = vehicle.id();
    body->addWidget(outlinedButton(
        QStringLiteral("Karta pojazdu"), QStringLiteral("vehicleCardButton"), Glyph::vehicles,
        [this, id] {
            views::spawn(this, services_.fleetEntrances().openVehicleDetails(this, id));
        }));
}

// Shows the parts common to both origins first, then branches: an event from a protocol gets a
// button to open it and a note, any other event gets edit and cancel.
void CalendarSidePanel::buildEvent(QVBoxLayout* body, const FleetEvent& event,
                                   const std::optional<Vehicle>& vehicle, const DateTime& now)
{
    const FleetEventStyle& style = event.style(now);
    auto* pill =
        new views::StatusPill(style.label, eventPillTone(event, now), eventStyleGlyph(style.key));
    pill->setObjectName(QStringLiteral("eventStatusPill"));
    body->addWidget(pill, 0, Qt::AlignLeft);
    body->addSpacing(20);
    body->addWidget(new views::SectionTitle(QStringLiteral("Termin")));
    body->addSpacing(8);
    QLabel* range = textLabel(event.rangeText(now), 13, QFont::Normal, c::text,
                              QStringLiteral("eventRangeText"));
    body->addWidget(range);
    body->addSpacing(8);
    body->addWidget(textLabel(QStringLiteral("Czas trwania: ") + event.durationText(), 12,
                              QFont::Normal, c::textMuted, QStringLiteral("eventDuration")));
    // Without a known vehicle the whole section is dropped, heading included.
    if (vehicle) {
        body->addSpacing(24);
        body->addWidget(new views::SectionTitle(QStringLiteral("Pojazd")));
        body->addSpacing(8);
        body->addWidget(new views::RegistrationPlateBadge(vehicle->registrationNumber()), 0,
                        Qt::AlignLeft);
    }
    body->addSpacing(24);
    if (event.origin == FleetEventOrigin::protocol) {
        // Copied out of `event` for the click handler. The id can be absent even for an event of
        // protocol origin; the button is then disabled, and the handler tests the id again before
        // it dereferences it.
        const std::optional<QString> protocolId = event.protocolId;
        QPushButton* open = filledButton(
            QStringLiteral("Otwórz protokół"), QStringLiteral("openProtocol"), [this, protocolId] {
                if (protocolId) {
                    views::spawn(
                        this, services_.protocolEntrances().openProtocolDetails(this, *protocolId));
                }
            });
        open->setIcon(views::icons::icon(Glyph::protocols, c::onAccent, 16));
        open->setEnabled(protocolId.has_value());
        body->addWidget(open);
        body->addSpacing(12);
        auto* note = new views::SurfaceCard(nullptr, 12);
        note->setObjectName(QStringLiteral("closedProtocolNote"));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new views::IconView(Glyph::info, c::textMuted, 15), 0, Qt::AlignTop);
        // The stretch of 1 lets the note take the width beside the icon and wrap there.
        row->addWidget(textLabel(QStringLiteral("Termin wydania pochodzi z zamkniętego protokołu i "
                                                "nie da się go przesunąć w kalendarzu. Zmiana "
                                                "wymaga korekty na dokumencie."),
                                 12.5, QFont::Normal, c::textMuted),
                       1);
        note->body()->addLayout(row);
        body->addWidget(note);
        // Leaving here is what keeps the edit and cancel buttons away from events that a protocol
        // fixes.
        return;
    }
    // The handler passes on a copy of the event as it was when the panel was built, so later
    // changes to the calendar's data do not reach it.
    QPushButton* edit = filledButton(QStringLiteral("Edytuj rezerwację"),
                                     QStringLiteral("editReservation"), [this, event] {
                                         if (actions_.edit) {
                                             actions_.edit(event);
                                         }
                                     });
    edit->setIcon(views::icons::icon(Glyph::edit, c::onAccent, 16));
    body->addWidget(edit);
    body->addSpacing(8);
    QPushButton* cancel = dangerOutlinedButton(QStringLiteral("Odwołaj"),
                                               QStringLiteral("cancelReservation"), [this, event] {
                                                   // The button only reports the wish to cancel; it
                                                   // asks for no confirmation and leaves the panel as
                                                   // it is.
                                                   if (actions_.cancel) {
                                                       actions_.cancel(event);
                                                   }
                                               });
    cancel->setIcon(views::icons::icon(Glyph::close, c::error, 16));
    body->addWidget(cancel);
}

}  // namespace welmora::fleet
