/*
 * Runs the calendar's dialogs as coroutines and writes what the user confirmed. A public method
 * spawns a private run method, which awaits the dialog and, for a cancel or a new date, the
 * reservation service as well. The screen may be destroyed during a wait, so a QPointer taken at
 * the start is tested after each co_await before a member is touched. A successful write does not
 * alter the snapshot here; new data comes in through the fleet stream.
 */
#include "fleet/ui/FleetCalendarScreen.h"

#include "fleet/ui/CalendarDialogs.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "views/async/Spawn.h"
#include "views/navigation/Snackbar.h"

#include <QPointer>

// The calendar's actions that open a dialog and write: the editor, the two
// confirmations and the filters.

namespace welmora::fleet {

// Before the first snapshot the call is ignored, and an empty fleet gets a snackbar instead of the
// editor. Both arguments may be empty, as from the header's button; a tap on the timeline fills
// both.
void FleetCalendarScreen::newReservation(std::optional<Vehicle> vehicle,
                                         std::optional<DateTime> start)
{
    if (!snapshot_) {
        return;
    }
    if (snapshot_->vehicles.empty()) {
        views::Snackbar::show(
            this,
            QStringLiteral("Najpierw dodaj pojazd — rezerwacja musi dotyczyć konkretnego auta."));
        return;
    }
    views::spawn(this, runEditor({snapshot_->vehicles, snapshot_->events, now_, std::move(vehicle),
                                  start, std::nullopt},
                                 false));
}

void FleetCalendarScreen::editEvent(const FleetEvent& event)
{
    if (!snapshot_) {
        return;
    }
    views::spawn(this, runEditor({snapshot_->vehicles, snapshot_->events, now_, std::nullopt,
                                  std::nullopt, event},
                                 true));
}

QCoro::Task<void> FleetCalendarScreen::runEditor(ReservationEditorInput input, bool clearWhenSaved)
{
    QPointer<FleetCalendarScreen> self(this);
    const std::optional<bool> saved =
        co_await ReservationEditorDialog::open(this, services_, std::move(input));
    if (!self) {
        co_return;
    }
    // An empty result and false both keep the selection. Only a saved edit clears it, which also
    // closes the side panel.
    if (clearWhenSaved && saved == true) {
        clearSelection();
    }
}

// runCancel() dereferences the reservation id without a test, so an event lacking one must be
// turned away here.
void FleetCalendarScreen::confirmCancelReservation(const FleetEvent& event)
{
    if (!event.reservationId) {
        return;
    }
    views::spawn(this, runCancel(event));
}

// The event is a copy, because the one the caller refers to may be gone while the dialog is open.
QCoro::Task<void> FleetCalendarScreen::runCancel(FleetEvent event)
{
    QPointer<FleetCalendarScreen> self(this);
    const std::optional<bool> confirmed = co_await askCancelReservation(this, event);
    if (!self || confirmed != true) {
        co_return;
    }
    std::optional<QString> failure;
    try {
        co_await services_.reservations.cancel(*event.reservationId);
    } catch (const store::DomainValidationException& e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("Nie udało się odwołać rezerwacji. Szczegóły: ") +
                  store::userErrorTextLogged(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        views::Snackbar::show(this, *failure);
        co_return;
    }
    clearSelection();
}

void FleetCalendarScreen::confirmReschedule(const RescheduleRequest& request)
{
    views::spawn(this, runReschedule(request));
}

QCoro::Task<void> FleetCalendarScreen::runReschedule(RescheduleRequest request)
{
    QPointer<FleetCalendarScreen> self(this);
    // Conflicts are searched once, in the snapshot held before the dialog opens, and are handed to
    // the dialog for the user to judge. Without a snapshot the search runs over no events.
    ConflictList conflicts =
        findConflicts(request.start, request.end, request.event.vehicleId, request.event.id,
                      snapshot_ ? snapshot_->events : std::vector<FleetEvent>{});
    const std::optional<bool> confirmed = co_await askReschedule(this, request, conflicts);
    if (!self || confirmed != true || !request.event.reservationId) {
        co_return;
    }
    store::ReservationUpdate changes;
    changes.endAt = request.end;
    // An open-ended request sends an empty endAt with clearEnd true; a request with an end sends
    // that end with clearEnd false.
    changes.clearEnd = !request.end;
    std::optional<QString> failure;
    try {
        const store::Reservation updated = co_await services_.reservations.update(
            *request.event.reservationId, request.start, changes);
        Q_UNUSED(updated);
    } catch (const store::DomainValidationException& e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("Nie udało się zmienić terminu rezerwacji. Szczegóły: ") +
                  store::userErrorTextLogged(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        views::Snackbar::show(this, *failure);
    }
}

void FleetCalendarScreen::openFilters()
{
    views::spawn(this, runFilters());
}

QCoro::Task<void> FleetCalendarScreen::runFilters()
{
    QPointer<FleetCalendarScreen> self(this);
    const std::optional<CalendarFilter> chosen = co_await CalendarFilterPanel::open(this, filter_);
    if (!self || !chosen) {
        co_return;
    }
    // The result replaces the filter as a whole; a panel closed without a choice has already
    // returned above.
    filter_ = *chosen;
    rebuild();
}

}  // namespace welmora::fleet
