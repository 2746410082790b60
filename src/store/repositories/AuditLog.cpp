#include "store/repositories/AuditLog.h"

#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/sql/RowWriter.h"

namespace welmora::store {
namespace {

// Equal timestamps come back in the order they were written, newest first.
const QString kNewestFirst = QStringLiteral(R"(ORDER BY "timestamp" DESC, rowid DESC)");
const QString kNewestTimestamp =
    QStringLiteral(R"(SELECT MAX("timestamp") AS newest FROM audit_events)");
const QString kForProtocol =
    QStringLiteral(
        R"(SELECT * FROM audit_events WHERE entity_type = 'Protocol' AND entity_id = ? )") +
    kNewestFirst;
const QString kErasedIds = QStringLiteral(
    R"(SELECT DISTINCT entity_id FROM audit_events WHERE entity_type = ? AND "action" = 'erased')");

// The newest timestamp of the log, in stored whole seconds, carried in
// memory: this program is the only writer of its database, so it is read
// once and then raised by every entry written. One per database, shared by
// every AuditLog over it; read again after a rollback (an entry it counted
// may be gone) and after the database was closed.
struct NewestAuditStamp {
    bool known = false;
    quint64 epoch = 0;
    std::optional<qint64> newestSecs;

    bool validIn(const Database& db) const { return known && epoch == db.memoryEpoch(); }
};

}  // namespace

QCoro::Task<void> AuditLog::record(Executor& executor, AuditAction action, QString entityType,
                                   QString entityId, std::optional<QString> details)
{
    Database& db = executor.database();
    if (!db.sharedState<NewestAuditStamp>().validIn(db)) {
        const quint64 epoch = db.memoryEpoch();
        const SqlRows rows = co_await executor.select(kNewestTimestamp);
        const SqlValue& newest = rows.front()[u"newest"];
        NewestAuditStamp& state = db.sharedState<NewestAuditStamp>();
        if (epoch == db.memoryEpoch()) {
            state.known = true;
            state.epoch = epoch;
            const auto* secs = std::get_if<qint64>(&newest);
            state.newestSecs = secs ? std::optional<qint64>(*secs) : std::nullopt;
        }
    }
    const NewestAuditStamp& before = db.sharedState<NewestAuditStamp>();
    DateTime stamp = clock_.now();
    if (before.newestSecs) {
        const DateTime stored = DateTime::fromSecsSinceEpoch(*before.newestSecs, true);
        if (stored.isAfter(stamp)) {
            stamp = stored;
        }
    }
    const quint64 epoch = db.memoryEpoch();
    auto entry = AuditEventsCompanion::insert(newId(), std::move(entityType), std::move(entityId),
                                              action, stamp);
    if (details) {
        entry.setDetails(*details);
    }
    co_await insertRow(executor, entry);
    NewestAuditStamp& after = db.sharedState<NewestAuditStamp>();
    if (after.validIn(db) && after.epoch == epoch) {
        const qint64 written = stamp.secsSinceEpoch();
        if (!after.newestSecs || written > *after.newestSecs) {
            after.newestSecs = written;
        }
    }
}

Watch<std::vector<AuditEvent>>* AuditLog::watchRecent(QObject* owner, int limit)
{
    // The mapper runs on the database worker: rows to records, nothing else.
    return new Watch<std::vector<AuditEvent>>(
        db_,
        QStringLiteral("SELECT * FROM audit_events ") + kNewestFirst + QStringLiteral(" LIMIT ?"),
        SqlArgs{qint64(limit)}, {QStringLiteral("audit_events")}, &readRows<AuditEvent>, owner);
}

QCoro::Task<std::vector<AuditEvent>> AuditLog::getForProtocol(QString protocolId)
{
    SqlArgs args{protocolId};
    const SqlRows rows = co_await db_.select(kForProtocol, args);
    co_return readRows<AuditEvent>(rows);
}

QCoro::Task<std::vector<QString>> AuditLog::erasedEntityIds(QString entityType)
{
    SqlArgs args{entityType};
    const SqlRows rows = co_await db_.select(kErasedIds, args);
    std::vector<QString> ids;
    ids.reserve(rows.size());
    for (const SqlRow& row : rows) {
        ids.push_back(row.text(u"entity_id"));
    }
    co_return ids;
}

}  // namespace welmora::store
