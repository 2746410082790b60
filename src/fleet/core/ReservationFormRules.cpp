/*
 * Works out what the reservation editor shows and allows, in free functions that keep no state
 * between calls. A form comes from initialReservationForm, passes through the functions that take
 * a copy and return it changed, and is then read by the checks. formConflicts and
 * vehicleAvailability both ask findConflicts, so the warning for the chosen vehicle and the count
 * of free ones follow the same overlap rule. Periods are compared as moments; local time matters
 * only where a day or a clock time is picked or shown.
 */
#include "fleet/core/ReservationFormRules.h"

#include "store/records/Domain.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>

namespace welmora::fleet {

namespace {

constexpr qint64 kDaySecs = 24 * 3600;
constexpr int kShownConflicts = 3;

const QLocale& polish()
{
    // Built once, on the first call. Month names come out in Polish whatever the language of the
    // system.
    static const QLocale locale(QLocale::Polish, QLocale::Poland);
    return locale;
}

}  // namespace

ReservationKind reservationKindOf(FleetEventKind kind)
{
    switch (kind) {
    case FleetEventKind::service:
        return ReservationKind::service;
    case FleetEventKind::blocked:
        return ReservationKind::blocked;
    // These two kinds leave the switch for the common return. With no default label, a compiler
    // that checks switches can point out a kind added later.
    case FleetEventKind::issue:
    case FleetEventKind::reservation:
        break;
    }
    return ReservationKind::reservation;
}

ReservationForm initialReservationForm(const std::vector<store::Vehicle>& vehicles,
                                       const DateTime& now, const std::optional<QString>& vehicleId,
                                       const std::optional<DateTime>& start,
                                       const std::optional<FleetEvent>& event)
{
    ReservationForm form;
    // An event settles the whole form: the given vehicle and start are ignored, and an event
    // without an end opens as a form without one.
    if (event) {
        form.kind = reservationKindOf(event->kind);
        form.vehicleId = event->vehicleId;
        form.clientId = event->clientId;
        form.start = event->start;
        form.end = event->end;
        return form;
    }
    // A given id is taken without looking for it in the list. With neither an id nor a vehicle the
    // field stays unset, and canSaveReservation then refuses.
    if (vehicleId) {
        form.vehicleId = vehicleId;
    } else if (!vehicles.empty()) {
        form.vehicleId = vehicles.front().id();
    }
    // With now at 3 March 22:15 local time, the form runs from 4 March 08:00 to 5 March 08:00.
    form.start = start ? *start : localDateTime(localDate(now).addDays(1), 8, 0);
    form.end = form.start.addSecs(kDaySecs);
    return form;
}

ReservationForm withStart(ReservationForm form, const DateTime& start)
{
    // The length is measured from the old start, so this must come before form.start is
    // overwritten. A period from 3 March 10:00 to 5 March 08:00 lasts 46 hours; moved to start on
    // 4 March 12:00 it ends on 6 March 10:00.
    if (form.end) {
        form.end = start.addMicros(form.end->microsSinceEpoch() - form.start.microsSinceEpoch());
    }
    form.start = start;
    return form;
}

ReservationForm withEnd(ReservationForm form, const DateTime& end)
{
    // An end before the start is accepted here; isPeriodValid is what reports it.
    form.end = end;
    return form;
}

ReservationForm withOpenEnd(ReservationForm form, bool open)
{
    // The earlier end is not remembered: opening the period and closing it again gives 24 hours,
    // whatever it lasted before.
    form.end = open ? std::nullopt : std::optional<DateTime>(form.start.addSecs(kDaySecs));
    return form;
}

bool isPeriodValid(const ReservationForm& form)
{
    return !form.end || form.end->isAfter(form.start);
}

ConflictList formConflicts(const ReservationForm& form, const std::vector<FleetEvent>& events,
                           const std::optional<QString>& editedEventId)
{
    // No conflicts here does not mean the form can be saved, as canSaveReservation tests for the
    // vehicle itself.
    if (!form.vehicleId) {
        return {};
    }
    return findConflicts(form.start, form.end, *form.vehicleId, editedEventId, events);
}

std::vector<VehicleAvailability> vehicleAvailability(const std::vector<store::Vehicle>& vehicles,
                                                     const std::vector<FleetEvent>& events,
                                                     const ReservationForm& form,
                                                     const std::optional<QString>& editedEventId)
{
    std::vector<VehicleAvailability> all;
    all.reserve(vehicles.size());
    // The form lends only its period; its chosen vehicle plays no part. The result has one entry
    // per vehicle, in list order.
    for (const store::Vehicle& vehicle : vehicles) {
        ConflictList conflicts =
            findConflicts(form.start, form.end, vehicle.id(), editedEventId, events);
        // Items in braces are evaluated left to right, so isEmpty() is read before the events are
        // moved out. Keep that order.
        all.push_back({vehicle.id(), conflicts.isEmpty(), std::move(conflicts.events)});
    }
    return all;
}

FreeVehiclesLine freeVehiclesLine(const std::vector<VehicleAvailability>& availability)
{
    if (availability.empty()) {
        return {QStringLiteral("Nie masz jeszcze żadnych pojazdów w bazie."), false};
    }
    const auto free = std::count_if(availability.begin(), availability.end(),
                                    [](const VehicleAvailability& a) { return a.free; });
    // With three vehicles and none free the text ends in "0 z 3." and is a warning. An empty fleet
    // returned earlier, so it never counts as one.
    return {QStringLiteral("W tym terminie wolne: ") + QString::number(free) +
                QStringLiteral(" z ") + QString::number(availability.size()) + QStringLiteral("."),
            free == 0};
}

bool canSaveReservation(const ReservationForm& form, bool saving, bool conflictsEmpty)
{
    // The caller supplies conflictsEmpty, so it has to be worked out from this same form.
    return !saving && isPeriodValid(form) && conflictsEmpty && form.vehicleId.has_value();
}

KindTexts reservationKindTexts(ReservationKind kind)
{
    switch (kind) {
    case ReservationKind::service:
        return {QStringLiteral("Serwis"), QStringLiteral("Opis"),
                QStringLiteral("np. przegląd techniczny")};
    case ReservationKind::blocked:
        return {QStringLiteral("Blokada"), QStringLiteral("Opis"),
                QStringLiteral("np. auto po szkodzie")};
    case ReservationKind::reservation:
        break;
    }
    return {QStringLiteral("Rezerwacja"), QStringLiteral("Opis (opcjonalny)"),
            QStringLiteral("np. auto na weekend")};
}

QString reservationTitle(ReservationKind kind, const QString& description,
                         const std::optional<QString>& clientId,
                         const std::vector<store::Client>& clients)
{
    const QString typed = store::trimmed(description);
    if (!typed.isEmpty()) {
        return typed;
    }
    switch (kind) {
    case ReservationKind::service:
        return QStringLiteral("Serwis");
    case ReservationKind::blocked:
        return QStringLiteral("Niedostępny");
    case ReservationKind::reservation:
        break;
    }
    // Only a reservation gets this far. A client id that is not in the list falls through to the
    // general title.
    if (clientId) {
        const auto client =
            std::find_if(clients.begin(), clients.end(),
                         [&clientId](const store::Client& c) { return c.id() == *clientId; });
        if (client != clients.end()) {
            return client->fullName();
        }
    }
    return QStringLiteral("Rezerwacja");
}

QStringList conflictWarningLines(const std::vector<FleetEvent>& conflicts)
{
    std::vector<FleetEvent> sorted = conflicts;
    // The stable sort keeps conflicts that compare equal in the order they were given.
    std::stable_sort(sorted.begin(), sorted.end(), compareByStart);
    const QString pattern = QStringLiteral("d MMM, HH:mm");
    QStringList lines;
    for (size_t i = 0; i < sorted.size() && i < size_t(kShownConflicts); ++i) {
        const FleetEvent& event = sorted[i];
        QString line = QStringLiteral("• ") + event.title + QStringLiteral(" — ") +
                       polish().toString(event.start.toLocal().toQDateTime(), pattern);
        if (event.end) {
            line += QStringLiteral(" → ") +
                    polish().toString(event.end->toLocal().toQDateTime(), pattern);
        } else {
            line += QStringLiteral(" (do odwołania)");
        }
        lines << line;
    }
    // Five conflicts give three lines and "…i jeszcze 2"; exactly three give no extra line.
    if (sorted.size() > size_t(kShownConflicts)) {
        lines << QStringLiteral("…i jeszcze ") + QString::number(sorted.size() - kShownConflicts);
    }
    return lines;
}

DateBounds datePickerBounds(const DateTime& value)
{
    const int year = localDate(value).year();
    // The year is that of the local date: a value in 2025 gives 1 January 2024 to 1 January 2027.
    return {QDate(year - 1, 1, 1), QDate(year + 2, 1, 1)};
}

DateTime withPickedDate(const DateTime& value, const QDate& day)
{
    // The clock time is read in local time, as the picked day is a local one: 3 March 14:35:20
    // moved to 7 March becomes 7 March 14:35:00.
    const QTime time = value.toLocal().toQDateTime().time();
    return localDateTime(day, time.hour(), time.minute());
}

DateTime withPickedTime(const DateTime& value, int hour, int minute)
{
    return localDateTime(localDate(value), hour, minute);
}

NotesChange notesChange(bool storedNotesLoaded, const QString& typed)
{
    if (store::trimmed(typed).isEmpty()) {
        // The default value, without notes and without clear, means that the stored notes stay
        // untouched.
        return storedNotesLoaded ? NotesChange{std::nullopt, true} : NotesChange{};
    }
    // Trimming only decides whether the field is blank; the text is passed on with its outer
    // blanks.
    return {typed, false};
}

}  // namespace welmora::fleet
