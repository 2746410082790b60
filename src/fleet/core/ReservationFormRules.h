#pragma once

#include "fleet/core/CalendarRules.h"
#include "store/records/Records.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace welmora::fleet {

using store::ReservationKind;

// The rules of the reservation editor's form.

struct ReservationForm {
    ReservationKind kind = ReservationKind::reservation;
    std::optional<QString> vehicleId;  // none only when there is no vehicle
    std::optional<QString> clientId;   // none: "— nie wskazano —"
    DateTime start;
    std::optional<DateTime> end;  // none: "do odwołania"

    bool operator==(const ReservationForm&) const = default;
};

// Service to service, blocked to blocked, anything else to a reservation.
ReservationKind reservationKindOf(FleetEventKind kind);

// The form as the editor opens: from the edited event; else for the given
// vehicle (or the first of the list) from the given start (or 08:00 of the
// day after now), lasting 24 hours.
ReservationForm initialReservationForm(const std::vector<store::Vehicle>& vehicles,
                                       const DateTime& now, const std::optional<QString>& vehicleId,
                                       const std::optional<DateTime>& start,
                                       const std::optional<FleetEvent>& event);

// A new start moves a set end by as much, so the period keeps its length.
ReservationForm withStart(ReservationForm form, const DateTime& start);
ReservationForm withEnd(ReservationForm form, const DateTime& end);
// On: no end; off: an end 24 hours after the start.
ReservationForm withOpenEnd(ReservationForm form, bool open);

// An open end, or an end strictly after the start.
bool isPeriodValid(const ReservationForm& form);

// The events of the chosen vehicle that overlap the form's period, except the
// edited one; empty without a vehicle.
ConflictList formConflicts(const ReservationForm& form, const std::vector<FleetEvent>& events,
                           const std::optional<QString>& editedEventId);

struct VehicleAvailability {
    QString vehicleId;
    bool free = true;
    std::vector<FleetEvent> conflicts;  // by start
};
std::vector<VehicleAvailability> vehicleAvailability(const std::vector<store::Vehicle>& vehicles,
                                                     const std::vector<FleetEvent>& events,
                                                     const ReservationForm& form,
                                                     const std::optional<QString>& editedEventId);

// "W tym terminie wolne: 2 z 5." (or the line of an empty fleet), and
// whether it is a warning (no vehicle free).
struct FreeVehiclesLine {
    QString text;
    bool warning = false;
    bool operator==(const FreeVehiclesLine&) const = default;
};
FreeVehiclesLine freeVehiclesLine(const std::vector<VehicleAvailability>& availability);

// "Zapisz" needs: no save running, a valid period, no conflict and a vehicle.
bool canSaveReservation(const ReservationForm& form, bool saving, bool conflictsEmpty);

struct KindTexts {
    QString selector;
    QString descriptionLabel;
    QString descriptionHint;
};
KindTexts reservationKindTexts(ReservationKind kind);

// The stored title: the trimmed description; when blank, the chosen client's
// name for a reservation (else "Rezerwacja"), "Serwis" or "Niedostępny".
QString reservationTitle(ReservationKind kind, const QString& description,
                         const std::optional<QString>& clientId,
                         const std::vector<store::Client>& clients);

// The lines of the conflict box between its two sentences: the first three
// conflicts ("• title — 3 mar, 10:00 → 5 mar, 08:00" or "(do odwołania)")
// and "…i jeszcze n" for the rest.
QStringList conflictWarningLines(const std::vector<FleetEvent>& conflicts);

// The days the date picker offers for a value: 1 January of the year before
// to 1 January of the second year after.
struct DateBounds {
    QDate first;
    QDate last;
    bool operator==(const DateBounds&) const = default;
};
DateBounds datePickerBounds(const DateTime& value);
// The value moved to a picked day, or to a picked time of its day; seconds dropped.
DateTime withPickedDate(const DateTime& value, const QDate& day);
DateTime withPickedTime(const DateTime& value, int hour, int minute);

// What an edit writes to the notes. When the stored notes were loaded into
// the field, the field is the truth: a blank field clears them. When they
// could not be loaded, a blank field keeps them and only typed text replaces them.
struct NotesChange {
    std::optional<QString> notes;
    bool clear = false;
    bool operator==(const NotesChange&) const = default;
};
NotesChange notesChange(bool storedNotesLoaded, const QString& typed);

}  // namespace welmora::fleet
