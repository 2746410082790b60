/*
 * Keeps the damage markers of protocols: lists, look-ups by id, adding, changing and marking as
 * deleted. Each write first passes ensureDraft, so markers change only while their protocol is a
 * draft; changes and deletions learn the protocol from the marker itself. Refusals are exceptions
 * raised before anything is written. A deleted marker leaves the lists and the count, yet its row
 * stays and can still be loaded by id.
 */
#include "store/repositories/DamageMarkerRepository.h"

#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/sql/RecordQueries.h"
#include "store/sql/RowWriter.h"

namespace welmora::store {
namespace {

const QString kTable = QStringLiteral("damage_markers");
// Markers created at the same moment keep the order in which they were inserted, through rowid.
const QString kSelectForProtocol = QStringLiteral(
    "SELECT * FROM damage_markers WHERE protocol_id = ? AND is_deleted = 0 "
    "ORDER BY created_at, rowid");
// Uses the same filter as the list, so a deleted marker gives its place back to the protocol.
const QString kCountLive = QStringLiteral(
    "SELECT COUNT(*) AS n FROM damage_markers WHERE protocol_id = ? AND is_deleted = 0");
const QString kSelectById = QStringLiteral("SELECT * FROM damage_markers WHERE id = ?");
const QString kWhereId = QStringLiteral("\"id\" = ?");

void checkNote(const std::optional<QString>& note)
{
    checkMaxLength(note, QStringLiteral("Notatka uszkodzenia"), DamageMarkerRepository::kNoteLimit);
}

// Both edges belong to the drawing: (0, 1) passes, while (0.5, 1.01) is refused with both numbers
// in the message.
void checkPosition(double x, double y)
{
    // Written so that NaN fails too: every comparison with it is false.
    if (DamageMarkerRepository::isOnDrawing(x) && DamageMarkerRepository::isOnDrawing(y)) {
        return;
    }
    throw DomainValidationException(
        QStringLiteral("Znacznik musi leżeć w obrębie rysunku (otrzymano ") + formatReal(x) +
        QStringLiteral(", ") + formatReal(y) + QStringLiteral(")."));
}

QString finalizedMessage()
{
    return QStringLiteral(
        "Protokół jest zamknięty — schematu uszkodzeń nie można już zmienić. Do poprawki "
        "zamkniętego dokumentu służy korekta.");
}

// Being noreturn, it lets getMarker unwrap the optional right after its check.
[[noreturn]] void refuseMissingMarker(const QString& id)
{
    throw DomainValidationException(QStringLiteral("Znacznik ") + id +
                                    QStringLiteral(" nie istnieje."));
}

[[noreturn]] void refuseTooMany()
{
    // The sentence spells out the value of kMaxLiveMarkers, so the two have to be changed
    // together.
    throw DomainValidationException(QStringLiteral(
        "Na jednym protokole można zaznaczyć najwyżej 40 uszkodzeń. Jeśli auto jest w gorszym "
        "stanie, opisz resztę w uwagach i dołóż zdjęcia."));
}

}  // namespace

DamageMarkerRepository::DamageMarkerRepository(Database& db, const Clock& clock)
    : db_(db), clock_(clock)
{
}

Watch<std::vector<DamageMarker>>* DamageMarkerRepository::watchForProtocol(QObject* owner,
                                                                           QString protocolId)
{
    // The mapper runs on the database worker: rows to records, nothing else.
    return new Watch<std::vector<DamageMarker>>(db_, kSelectForProtocol,
                                                SqlArgs{std::move(protocolId)}, {kTable},
                                                &readRows<DamageMarker>, owner);
}

QCoro::Task<std::vector<DamageMarker>> DamageMarkerRepository::getForProtocol(QString protocolId)
{
    SqlArgs args{std::move(protocolId)};
    const SqlRows rows = co_await db_.select(kSelectForProtocol, args);
    co_return readRows<DamageMarker>(rows);
}

QCoro::Task<void> DamageMarkerRepository::ensureDraft(QString protocolId)
{
    // The shared check takes the wording for a closed protocol from here. A refusal travels
    // through co_await as an exception, so callers have no result to test.
    co_await requireDraftProtocol(db_, std::move(protocolId), finalizedMessage());
}

QCoro::Task<DamageMarker> DamageMarkerRepository::getMarker(QString markerId)
{
    SqlArgs args{markerId};
    // The deletion flag is not looked at, so updateMarker and deleteMarker, which start from here,
    // also accept a marker already marked deleted.
    const SqlRows rows = co_await db_.select(kSelectById, args);
    std::optional<DamageMarker> marker = firstRecord<DamageMarker>(rows);
    if (!marker) {
        refuseMissingMarker(markerId);
    }
    co_return std::move(*marker);
}

QCoro::Task<DamageMarker> DamageMarkerRepository::addMarker(QString protocolId, DamageView view,
                                                            DamageKind kind, double x, double y,
                                                            std::optional<QString> note)
{
    // Comes first, so that on a closed protocol the user reads about the closing and not about a
    // position or a note.
    co_await ensureDraft(protocolId);
    checkPosition(x, y);
    checkNote(note);
    SqlArgs protocolArgs{protocolId};
    const SqlRows countRows = co_await db_.select(kCountLive, protocolArgs);
    // Counted before the insert: with 39 live markers one more is let in and makes 40, with 40 the
    // next is refused.
    if (countRows.at(0).integer(u"n") >= kMaxLiveMarkers) {
        refuseTooMany();
    }

    const DateTime now = clock_.now();
    const QString id = newId();
    auto row = DamageMarkersCompanion::insert(id, now, now, protocolId, view, kind, x, y);
    row.setNote(trimToNull(note));
    co_await insertRow(db_, row);

    // Read back so that the caller gets the stored row, including columns the insert did not set.
    SqlArgs args{id};
    const SqlRows rows = co_await db_.select(kSelectById, args);
    co_return readRow<DamageMarker>(rows.at(0));
}

QCoro::Task<void> DamageMarkerRepository::updateMarker(QString markerId, DamageKind kind,
                                                       std::optional<QString> note)
{
    // Needs no database, so a note that is too long is refused before the marker is even looked
    // up.
    checkNote(note);
    const DamageMarker marker = co_await getMarker(markerId);
    co_await ensureDraft(marker.protocolId());

    const DateTime now = clock_.now();
    DamageMarkersCompanion change;
    // Only the fields set here are written; the view and the position are left unset and so keep
    // their values. A marker at version 3 goes to 4.
    change.setKind(kind)
        .setNote(trimToNull(note))
        .setUpdatedAt(now)
        .setVersion(marker.version() + 1);
    SqlArgs args{markerId};
    co_await updateRows(db_, change, kWhereId, args);
}

QCoro::Task<void> DamageMarkerRepository::deleteMarker(QString markerId)
{
    const DamageMarker marker = co_await getMarker(markerId);
    co_await ensureDraft(marker.protocolId());

    const DateTime now = clock_.now();
    DamageMarkersCompanion change;
    // Kind, note and position stay in the row; only the flag, the change time and the version are
    // written.
    change.setIsDeleted(true).setUpdatedAt(now).setVersion(marker.version() + 1);
    SqlArgs args{markerId};
    co_await updateRows(db_, change, kWhereId, args);
}

}  // namespace welmora::store
