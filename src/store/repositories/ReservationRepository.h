#pragma once

#include "store/repositories/AuditLog.h"
#include "store/platform/Clock.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace welmora::store {

// What an update changes besides the start. Absent fields keep their stored
// value; a clear flag writes none even when a value is given as well.
struct ReservationUpdate {
    std::optional<DateTime> endAt;
    std::optional<QString> title;
    std::optional<QString> vehicleId;
    std::optional<QString> clientId;
    std::optional<ReservationKind> kind;
    std::optional<QString> notes;
    bool clearEnd = false;
    bool clearClient = false;
    bool clearNotes = false;
};

// The checks of a reservation's texts and period, in this order: a blank
// title, the title's length (as given), the notes' length, and an end that is
// not later than the start. Times are compared in whole seconds, as stored.
void validateReservation(const QString& title, const std::optional<QString>& notes,
                         const DateTime& startAt, const std::optional<DateTime>& endAt);

// Planned uses of a vehicle (reservations, service time, blocked periods).
// Every change is audited; the row is written first, its audit entry second.
// Overlaps are not checked here.
class ReservationRepository {
public:
    static constexpr int kTitleLimit = 300;
    static constexpr int kNotesLimit = 5000;

    ReservationRepository(Database& db, const Clock& clock);

    // The planned reservations not marked deleted, earliest start first.
    Watch<std::vector<Reservation>>* watchPlanned(QObject* owner);
    // Any row with that id, whatever its status or deletion flag.
    QCoro::Task<std::optional<Reservation>> getById(QString id);

    QCoro::Task<Reservation> create(QString vehicleId, ReservationKind kind, DateTime startAt,
                                    std::optional<DateTime> endAt, QString title,
                                    std::optional<QString> clientId = std::nullopt,
                                    std::optional<QString> notes = std::nullopt);
    // Moves the reservation to `startAt` and applies `changes`; the status is
    // neither looked at nor changed. Returns the row as stored afterwards.
    QCoro::Task<Reservation> update(QString id, DateTime startAt, ReservationUpdate changes = {});
    // Makes the reservation cancelled; an unknown id does nothing.
    QCoro::Task<void> cancel(QString id);
    // Makes the reservation fulfilled by that handover; an unknown id does nothing.
    QCoro::Task<void> markFulfilled(QString reservationId, QString protocolId);

    // The planned reservation (kind reservation, not deleted) of the vehicle
    // that covers `moment`: started at or before it, ending after it or never.
    // Of several, the earliest start.
    QCoro::Task<std::optional<Reservation>> activeForVehicle(DateTime moment, QString vehicleId);

private:
    AuditLog& auditLog();
    QCoro::Task<void> setStatus(Reservation reservation, ReservationStatus status,
                                std::optional<QString> issuedProtocolId, QString detail);

    Database& db_;
    const Clock& clock_;
    std::optional<AuditLog> auditLog_;
};

}  // namespace welmora::store
