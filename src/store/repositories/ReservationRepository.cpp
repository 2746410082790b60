/*
 * Reads and writes reservation rows, leaving an audit entry behind each write. A write first
 * checks or loads what it needs, fills a companion with the columns to store, sends it to the
 * database and then records the audit text. Creating and updating finish by reading the row back,
 * while cancelling and fulfilling share one status change and return nothing. Texts and period
 * pass the same checks on creation and on update, before anything is written. The planned list is
 * a watch on the table; the other reads are single queries.
 */
#include "store/repositories/ReservationRepository.h"

#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/sql/RecordQueries.h"
#include "store/sql/RowWriter.h"

namespace welmora::store {
namespace {

const QString kTable = QStringLiteral("reservations");
// The rowid settles equal start times, so the list keeps one fixed order.
const QString kSelectPlanned = QStringLiteral(
    "SELECT * FROM reservations WHERE is_deleted = 0 AND status = 'planned' "
    "ORDER BY start_at, rowid");
const QString kSelectById = QStringLiteral("SELECT * FROM reservations WHERE id = ?");
// The period is half-open: 09:00 to 17:00 covers 09:00 but no longer 17:00, so of two reservations
// that meet at 17:00 the later one is found at that moment. The numbered parameters let one bound
// moment serve both comparisons.
const QString kSelectActive = QStringLiteral(
    "SELECT * FROM reservations WHERE vehicle_id = ?1 AND is_deleted = 0 "
    "AND status = 'planned' AND kind = 'reservation' AND start_at <= ?2 "
    "AND (end_at IS NULL OR end_at > ?2) ORDER BY start_at, rowid LIMIT 1");
const QString kWhereId = QStringLiteral("\"id\" = ?");
const QString kRegistrationOf =
    QStringLiteral("SELECT registration_number FROM vehicles WHERE id = ?");

const QString kEntityType = QStringLiteral("Reservation");
const QString kUpdatedDetail = QStringLiteral("zmiana terminu lub treści");
const QString kCancelledDetail = QStringLiteral("odwołano");
const QString kFulfilledDetail = QStringLiteral("zrealizowano wydaniem");

// There is no default label, so a compiler can warn when a new kind has no case here. A value that
// matches no case gives an empty word.
QString kindWord(ReservationKind kind)
{
    switch (kind) {
    case ReservationKind::reservation:
        return QStringLiteral("rezerwacja");
    case ReservationKind::service:
        return QStringLiteral("serwis");
    case ReservationKind::blocked:
        return QStringLiteral("blokada");
    }
    return {};
}

// The log shows the local time of the machine that writes the entry, so the text is for reading
// and not for comparing moments.
QString termText(const DateTime& moment)
{
    return moment.toLocal().toQDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// "rezerwacja: WX 12345, 05.03.2026 09:00 – 08.03.2026 17:00". The title is
// left out: the editor proposes the client's name as the title, and the log
// keeps its entries after the client's data is erased.
QString createdDetail(ReservationKind kind, const QString& registration, const DateTime& startAt,
                      const std::optional<DateTime>& endAt)
{
    // Without an end the term reads "od 05.03.2026 09:00".
    const QString term = endAt ? termText(startAt) + QStringLiteral(" – ") + termText(*endAt)
                               : QStringLiteral("od ") + termText(startAt);
    // The comma belongs to the plate, so an empty registration leaves no stray separator: "serwis:
    // od 05.03.2026 09:00".
    const QString plate = registration.isEmpty() ? QString() : registration + QStringLiteral(", ");
    return kindWord(kind) + QStringLiteral(": ") + plate + term;
}

[[noreturn]] void refuseMissingReservation()
{
    throw DomainValidationException(QStringLiteral("Rezerwacja nie istnieje."));
}

std::optional<Reservation> firstReservation(const SqlRows& rows)
{
    return firstRecord<Reservation>(rows);
}

}  // namespace

// Throws at the first check that fails. With a start at 10:00:00.100, an end at 10:00:00.800 falls
// in the same second and is refused, while 10:00:01.000 passes.
void validateReservation(const QString& title, const std::optional<QString>& notes,
                         const DateTime& startAt, const std::optional<DateTime>& endAt)
{
    if (trimmed(title).isEmpty()) {
        throw DomainValidationException(QStringLiteral("Opis rezerwacji nie może być pusty."));
    }
    checkMaxLength(title, QStringLiteral("Opis"), ReservationRepository::kTitleLimit);
    checkMaxLength(notes, QStringLiteral("Uwagi"), ReservationRepository::kNotesLimit);
    // The table keeps whole seconds: an end within the start's second would be
    // stored equal to the start.
    if (endAt && endAt->secsSinceEpoch() <= startAt.secsSinceEpoch()) {
        throw DomainValidationException(
            QStringLiteral("Koniec rezerwacji musi być późniejszy niż początek."));
    }
}

ReservationRepository::ReservationRepository(Database& db, const Clock& clock)
    : db_(db), clock_(clock)
{
}

// Builds the audit log at the first write and keeps it for later ones; the reads never need it.
AuditLog& ReservationRepository::auditLog()
{
    if (!auditLog_) {
        auditLog_.emplace(db_, clock_);
    }
    return *auditLog_;
}

Watch<std::vector<Reservation>>* ReservationRepository::watchPlanned(QObject* owner)
{
    // The mapper runs on the database worker: rows to records, nothing else.
    return new Watch<std::vector<Reservation>>(db_, kSelectPlanned, {}, {kTable},
                                               &readRows<Reservation>, owner);
}

QCoro::Task<std::optional<Reservation>> ReservationRepository::getById(QString id)
{
    std::optional<Reservation> reservation = co_await findById<Reservation>(db_, std::move(id));
    co_return reservation;
}

QCoro::Task<Reservation> ReservationRepository::create(QString vehicleId, ReservationKind kind,
                                                       DateTime startAt,
                                                       std::optional<DateTime> endAt, QString title,
                                                       std::optional<QString> clientId,
                                                       std::optional<QString> notes)
{
    // Checked before an id is made or a row written, so a refused reservation leaves no trace.
    validateReservation(title, notes, startAt, endAt);
    const DateTime now = clock_.now();
    const QString id = newId();
    const QString trimmedTitle = trimmed(title);
    // One reading of the clock gives both the creation and the update time, so they are equal on a
    // new row.
    auto row = ReservationsCompanion::insert(id, now, now, vehicleId, kind, startAt, trimmedTitle);
    row.setClientId(clientId).setEndAt(endAt).setNotes(trimToNull(notes));
    co_await insertRow(db_, row);

    // The registration is looked up just for the audit text. When no vehicle row is found the
    // plate stays empty and createdDetail leaves it out.
    SqlArgs vehicleArgs{vehicleId};
    const SqlRows vehicleRows = co_await db_.select(kRegistrationOf, vehicleArgs);
    const QString registration =
        vehicleRows.empty() ? QString() : vehicleRows.front().text(u"registration_number");
    const std::optional<QString> detail = createdDetail(kind, registration, startAt, endAt);
    co_await auditLog().record(db_, AuditAction::created, kEntityType, id, detail);

    // The caller gets the row as the table holds it, for instance with times cut to whole seconds,
    // and not the values passed in.
    SqlArgs args{id};
    const SqlRows rows = co_await db_.select(kSelectById, args);
    co_return readRow<Reservation>(rows.at(0));
}

QCoro::Task<Reservation> ReservationRepository::update(QString id, DateTime startAt,
                                                       ReservationUpdate changes)
{
    // The stored row supplies the values that the caller left out and the version to count on
    // from.
    const std::optional<Reservation> stored = co_await getById(id);
    if (!stored) {
        refuseMissingReservation();
    }

    // The checks need the period as it will be after the update, so a missing end is taken from
    // the stored row. If 09:00 to 17:00 is moved to start at 18:00 without a new end, 18:00 is
    // compared with the old 17:00 and the update is refused.
    std::optional<DateTime> endAt;
    if (!changes.clearEnd) {
        endAt = changes.endAt ? changes.endAt : stored->endAt();
    }
    const QString title = changes.title ? *changes.title : stored->title();
    std::optional<QString> notes;
    if (!changes.clearNotes) {
        notes = changes.notes ? changes.notes : stored->notes();
    }
    // Kept values are checked together with the new ones, still before the first write.
    validateReservation(title, notes, startAt, endAt);

    const DateTime now = clock_.now();
    ReservationsCompanion change;
    // Start and end are written on each update, the end already merged above. The columns below
    // are set only on request, because a column not set here keeps its stored value.
    change.setUpdatedAt(now).setVersion(stored->version() + 1).setStartAt(startAt).setEndAt(endAt);
    if (changes.vehicleId) {
        change.setVehicleId(*changes.vehicleId);
    }
    if (changes.kind) {
        change.setKind(*changes.kind);
    }
    // Setting nullopt writes NULL, which is different from not calling the setter at all. The
    // clear flag is tested first and therefore wins over a given value.
    if (changes.clearClient) {
        change.setClientId(std::nullopt);
    } else if (changes.clientId) {
        change.setClientId(*changes.clientId);
    }
    if (changes.title) {
        change.setTitle(trimmed(*changes.title));
    }
    if (changes.clearNotes) {
        change.setNotes(std::nullopt);
    } else if (changes.notes) {
        change.setNotes(trimToNull(*changes.notes));
    }
    SqlArgs args{id};
    co_await updateRows(db_, change, kWhereId, args);

    // The entry has a fixed text and does not tell which fields changed.
    const std::optional<QString> detail = kUpdatedDetail;
    co_await auditLog().record(db_, AuditAction::updated, kEntityType, id, detail);

    const SqlRows rows = co_await db_.select(kSelectById, args);
    co_return readRow<Reservation>(rows.at(0));
}

// The common step of cancel and markFulfilled. It does not look at the present status, so
// cancelling twice writes the row and an audit entry twice, and a version of 3 becomes 4 and then
// 5.
QCoro::Task<void> ReservationRepository::setStatus(Reservation reservation,
                                                   ReservationStatus status,
                                                   std::optional<QString> issuedProtocolId,
                                                   QString detail)
{
    const DateTime now = clock_.now();
    ReservationsCompanion change;
    change.setStatus(status).setUpdatedAt(now).setVersion(reservation.version() + 1);
    // Without a protocol id the column is left alone, so cancelling does not erase an id stored
    // earlier.
    if (issuedProtocolId) {
        change.setIssuedProtocolId(*issuedProtocolId);
    }
    SqlArgs args{reservation.id()};
    co_await updateRows(db_, change, kWhereId, args);

    // Both status changes are logged with the action "updated"; the detail text is what tells them
    // apart in the log.
    const std::optional<QString> details = std::move(detail);
    co_await auditLog().record(db_, AuditAction::updated, kEntityType, reservation.id(), details);
}

QCoro::Task<void> ReservationRepository::cancel(QString id)
{
    const std::optional<Reservation> stored = co_await getById(std::move(id));
    if (!stored) {
        co_return;
    }
    co_await setStatus(*stored, ReservationStatus::cancelled, std::nullopt, kCancelledDetail);
}

QCoro::Task<void> ReservationRepository::markFulfilled(QString reservationId, QString protocolId)
{
    // An unknown id ends quietly here and in cancel, whereas update throws for it.
    const std::optional<Reservation> stored = co_await getById(std::move(reservationId));
    if (!stored) {
        co_return;
    }
    co_await setStatus(*stored, ReservationStatus::fulfilled, std::move(protocolId),
                       kFulfilledDetail);
}

QCoro::Task<std::optional<Reservation>> ReservationRepository::activeForVehicle(DateTime moment,
                                                                                QString vehicleId)
{
    // The order matters: the vehicle is bound to ?1 and the moment to ?2. The moment goes through
    // storedTime so that it is compared in the form the columns use.
    SqlArgs args{std::move(vehicleId), storedTime(moment)};
    const SqlRows rows = co_await db_.select(kSelectActive, args);
    co_return firstReservation(rows);
}

}  // namespace welmora::store
