/*
 * Asks the user to cancel a reservation, to confirm a new term or to choose the calendar's
 * filters, each in an overlay opened by the navigator found from a given widget. The open
 * functions are coroutines: they build the content, wait for the overlay to close and return what
 * its buttons passed on. Without a widget or a navigator they return an empty optional and show
 * nothing. The filter panel edits its own copies of the two sets, and the filter it was opened
 * with stays unchanged until the apply button builds a new one from them.
 */
#include "fleet/ui/CalendarDialogs.h"

#include "fleet/core/VehicleRules.h"
#include "fleet/ui/CalendarUi.h"
#include "fleet/ui/FleetButtons.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/DangerButtons.h"
#include "views/widgets/SectionTitle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

namespace {

QLabel* wrapped(const QString& text, TextRole role, QWidget* parent)
{
    QLabel* label = views::theme::makeLabel(text, role, parent);
    label->setWordWrap(true);
    return label;
}

// Adds the row to the column right away, so it has to be called after the content that stands
// above the buttons. The stretch in front pushes the buttons added later to the right.
QHBoxLayout* actionRow(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    column->addLayout(row);
    return row;
}

// "Było" / "Będzie" and a term; the former one muted and struck through.
QWidget* rangeChangeLine(const QString& label, const QString& value, bool old,
                         const QString& objectName)
{
    // Made without a parent; the dialog takes it over when the caller adds it to its column.
    auto* line = new QWidget;
    line->setObjectName(objectName);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QLabel* caption = views::theme::makeLabel(label, TextRole::labelSmall, line);
    caption->setFont(views::theme::fontPx(11, QFont::DemiBold));
    // A fixed width makes the values of the former and the new term start at the same place,
    // whatever the length of their captions.
    caption->setFixedWidth(56);
    caption->setContentsMargins(0, 2, 0, 0);
    // Aligned to the top so that the caption stays beside the first line when the value wraps.
    row->addWidget(caption, 0, Qt::AlignTop);
    QLabel* text = wrapped(value, TextRole::bodyMedium, line);
    text->setObjectName(objectName + QStringLiteral("Value"));
    QFont font = views::theme::fontPx(13, old ? QFont::Normal : QFont::Medium);
    font.setStrikeOut(old);
    text->setFont(font);
    // The name of the colour goes into the label's own style sheet, while the strike-out above
    // comes from its font.
    text->setStyleSheet(QStringLiteral("color: %1;").arg((old ? c::textMuted : c::text).name()));
    row->addWidget(text, 1);
    return line;
}

}  // namespace

// True stands for cancelling the reservation and false for keeping it. The caller has to tell an
// empty result from false, as it also comes when the dialog couldn't be shown. The event is taken
// by value, so the coroutine has its own copy while it waits.
QCoro::Task<std::optional<bool>> askCancelReservation(QWidget* from, FleetEvent event)
{
    views::Navigator* navigator = from ? views::Navigator::of(from) : nullptr;
    if (!navigator) {
        co_return std::nullopt;
    }
    auto* dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("cancelReservationDialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(views::theme::makeLabel(QStringLiteral("Odwołać rezerwację?"),
                                              TextRole::dialogTitle, dialog));
    column->addWidget(wrapped(cancelReservationText(event.title), TextRole::dialogBody, dialog));
    QHBoxLayout* actions = actionRow(column);
    actions->addWidget(textButton(
        QStringLiteral("Zostaw"), QStringLiteral("keepReservation"),
        [dialog] { views::popFalse(dialog); }, dialog));
    QPushButton* confirm = views::makeDangerFilledButton(QStringLiteral("Odwołaj"));
    confirm->setObjectName(QStringLiteral("confirmCancel"));
    confirm->setDefault(true);
    // With the dialog as its context, the connection ends when the dialog is destroyed.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { views::popTrue(dialog); });
    actions->addWidget(confirm);
    views::OverlayOptions options;
    options.width = 440;
    // The coroutine rests here until the dialog is closed; the widgets built above aren't touched
    // after it.
    const std::optional<bool> result = co_await navigator->showDialog<bool>(dialog, options);
    co_return result;
}

// The former term comes from the event in the request and the new one from the request itself, so
// the event must still hold its old start and end. With conflicts the dialog shows a warning and
// can't be confirmed.
QCoro::Task<std::optional<bool>> askReschedule(QWidget* from, RescheduleRequest request,
                                               ConflictList conflicts)
{
    views::Navigator* navigator = from ? views::Navigator::of(from) : nullptr;
    if (!navigator) {
        co_return std::nullopt;
    }
    auto* dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("rescheduleDialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(views::theme::makeLabel(QStringLiteral("Zmienić termin rezerwacji?"),
                                              TextRole::dialogTitle, dialog));
    column->addSpacing(16);
    QLabel* title = wrapped(QStringLiteral("„") + request.event.title + QStringLiteral("\""),
                            TextRole::bodyMedium, dialog);
    title->setFont(views::theme::fontPx(13));
    column->addWidget(title);
    column->addSpacing(16);
    column->addWidget(rangeChangeLine(QStringLiteral("Było"),
                                      termText(request.event.start, request.event.end), true,
                                      QStringLiteral("formerTerm")));
    column->addSpacing(8);
    column->addWidget(rangeChangeLine(QStringLiteral("Będzie"),
                                      termText(request.start, request.end), false,
                                      QStringLiteral("newTerm")));
    // The warning brings its own spacing with it, so a dialog without conflicts has no gap in its
    // place.
    if (!conflicts.isEmpty()) {
        column->addSpacing(16);
        column->addWidget(conflictWarning(conflicts.events));
    }
    column->addSpacing(20);
    QHBoxLayout* actions = actionRow(column);
    actions->addWidget(textButton(
        QStringLiteral("Anuluj"), QStringLiteral("rescheduleCancel"),
        [dialog] { views::popFalse(dialog); }, dialog));
    QPushButton* confirm = filledButton(
        QStringLiteral("Zmień termin"), QStringLiteral("rescheduleConfirm"),
        [dialog] { views::popTrue(dialog); }, dialog);
    // Any conflict turns the confirming button off, so with conflicts no click on it can return
    // true.
    confirm->setEnabled(conflicts.isEmpty());
    confirm->setDefault(true);
    actions->addWidget(confirm);
    views::OverlayOptions options;
    options.width = 440 + 48;
    const std::optional<bool> result = co_await navigator->showDialog<bool>(dialog, options);
    co_return result;
}

// Takes separate copies of the two sets for the ticks to work on. The boxes have to exist before
// refresh, which goes through the pointers that buildChoices stores, so refresh comes last.
CalendarFilterPanel::CalendarFilterPanel(const CalendarFilter& filter, QWidget* parent)
    : QWidget(parent), filter_(filter), statuses_(filter.statuses), kinds_(filter.kinds)
{
    setObjectName(QStringLiteral("calendarFilterPanel"));
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildHead(outer);
    QWidget* body = buildChoices();
    // Only the choices scroll; the head and the buttons are outside the scroll area and stay in
    // view in a low window.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    outer->addWidget(views::theme::makeDivider(this));
    buildButtons(outer);
    refresh();
}

void CalendarFilterPanel::buildHead(QVBoxLayout* outer)
{
    auto* head = new QHBoxLayout;
    head->setContentsMargins(20, 16, 12, 16);
    head->addWidget(views::theme::makeLabel(QStringLiteral("Filtry"), TextRole::titleLarge, this),
                    1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeFilters"));
    views::setIconTip(close, QStringLiteral("Zamknij"));
    close->setIcon(views::icons::icon(views::icons::Glyph::close, c::textSecondary, 18));
    views::theme::setVariant(close, "icon");
    // Closes the panel without a filter, so ticks changed since it opened are dropped with it.
    connect(close, &QToolButton::clicked, this, [this] { views::popNoResult(this); });
    head->addWidget(close);
    outer->addLayout(head);
    outer->addWidget(views::theme::makeDivider(this));
}

// Makes the boxes unticked and stores them by position; refresh sets the ticks afterwards. The
// returned widget has no parent until the scroll area takes it.
QWidget* CalendarFilterPanel::buildChoices()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(4);
    column->addWidget(new views::SectionTitle(QStringLiteral("Stan pojazdu")));
    const std::array<VehicleFleetStatus, 5> statuses{
        VehicleFleetStatus::available, VehicleFleetStatus::issued, VehicleFleetStatus::reserved,
        VehicleFleetStatus::service, VehicleFleetStatus::unavailable};
    for (size_t i = 0; i < statuses.size(); ++i) {
        auto* box = new QCheckBox(vehicleStatusLabel(statuses[i]), body);
        box->setObjectName(QStringLiteral("filterStatus") + QString::number(i));
        // Copied for the lambda, since the local array is gone by the time a box is clicked.
        const VehicleFleetStatus status = statuses[i];
        // A click by the user sends this signal and setChecked doesn't, so refresh can set the
        // boxes without writing back into the sets.
        connect(box, &QCheckBox::clicked, this, [this, status](bool on) {
            if (on) {
                statuses_.insert(status);
            } else {
                statuses_.erase(status);
            }
        });
        column->addWidget(box);
        // The position is the only link between a box and its status, so refresh has to list the
        // statuses in this same order.
        statusBoxes_[i] = box;
    }
    column->addSpacing(24);
    column->addWidget(new views::SectionTitle(QStringLiteral("Rodzaj zdarzenia")));
    const std::array<std::pair<FleetEventKind, const char*>, 4> kinds{
        {{FleetEventKind::issue, "Wydanie u klienta"},
         {FleetEventKind::reservation, "Rezerwacja"},
         {FleetEventKind::service, "Serwis i przegląd"},
         {FleetEventKind::blocked, "Blokada"}}};
    for (size_t i = 0; i < kinds.size(); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(kinds[i].second), body);
        box->setObjectName(QStringLiteral("filterKind") + QString::number(i));
        box->setIcon(views::icons::icon(eventKindGlyph(kinds[i].first), c::textMuted, 15));
        const FleetEventKind kind = kinds[i].first;
        // Works as for the statuses, on the set of kinds: a tick inserts the kind, and clearing
        // the tick erases it.
        connect(box, &QCheckBox::clicked, this, [this, kind](bool on) {
            if (on) {
                kinds_.insert(kind);
            } else {
                kinds_.erase(kind);
            }
        });
        column->addWidget(box);
        kindBoxes_[i] = box;
    }
    column->addSpacing(24);
    // States the rule for an empty set: it doesn't hide everything but sets no limit.
    QLabel* hint = wrapped(QStringLiteral("Nic nie zaznaczone znaczy „pokaż wszystko\"."),
                           TextRole::bodySmall, body);
    views::theme::setTone(hint, "muted");
    column->addWidget(hint);
    column->addStretch(1);
    return body;
}

void CalendarFilterPanel::buildButtons(QVBoxLayout* outer)
{
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 16, 20, 16);
    buttons->setSpacing(12);
    QPushButton* clear = new QPushButton(QStringLiteral("Wyczyść"), this);
    clear->setObjectName(QStringLiteral("clearFilterSets"));
    views::theme::setVariant(clear, "outlined");
    // Empties the copies and lets refresh untick the boxes. The panel stays open, and nothing
    // reaches the caller until the filter is applied.
    connect(clear, &QPushButton::clicked, this, [this] {
        statuses_.clear();
        kinds_.clear();
        refresh();
    });
    buttons->addWidget(clear, 1);
    // The result is built at the click, from the sets as they are then, and handed over as the
    // panel closes.
    QPushButton* apply = filledButton(
        QStringLiteral("Zastosuj"), QStringLiteral("applyFilters"),
        [this] { views::popWith(this, filter_.copyWith(statuses_, kinds_)); }, this);
    apply->setDefault(true);
    buttons->addWidget(apply, 1);
    outer->addLayout(buttons);
}

// Sets each box from the sets, so the sets lead and the boxes follow. It is needed after a change
// made in code, as in the constructor and on clearing; a click has already changed its own box.
void CalendarFilterPanel::refresh()
{
    const std::array<VehicleFleetStatus, 5> statuses{
        VehicleFleetStatus::available, VehicleFleetStatus::issued, VehicleFleetStatus::reserved,
        VehicleFleetStatus::service, VehicleFleetStatus::unavailable};
    for (size_t i = 0; i < statuses.size(); ++i) {
        statusBoxes_[i]->setChecked(statuses_.contains(statuses[i]));
    }
    // The same order as in buildChoices, or a box would show the state of another kind.
    const std::array<FleetEventKind, 4> kinds{FleetEventKind::issue, FleetEventKind::reservation,
                                              FleetEventKind::service, FleetEventKind::blocked};
    for (size_t i = 0; i < kinds.size(); ++i) {
        kindBoxes_[i]->setChecked(kinds_.contains(kinds[i]));
    }
}

// Fills the whole panel with the surface colour before its children are painted on top.
void CalendarFilterPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), c::surface);
}

// An empty result isn't the same as a filter with two empty sets: the latter is an answer and
// means that everything is shown, while the former holds no filter at all. The filter is passed by
// value, so the caller's own may change while the sheet is open.
QCoro::Task<std::optional<CalendarFilter>> CalendarFilterPanel::open(QWidget* from,
                                                                     CalendarFilter filter)
{
    views::Navigator* navigator = from ? views::Navigator::of(from) : nullptr;
    if (!navigator) {
        co_return std::nullopt;
    }
    views::OverlayOptions options;
    options.width = kWidth;
    // Made without a parent and passed straight to the navigator, which shows it as a sheet of the
    // panel's own fixed width.
    auto* panel = new CalendarFilterPanel(filter);
    const std::optional<CalendarFilter> chosen =
        co_await navigator->showSheet<CalendarFilter>(panel, options);
    co_return chosen;
}

}  // namespace welmora::fleet
