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

QCoro::Task<void> writeEntry(Transaction& tx, const Clock& clock, AuditAction action,
                             QString entityType, QString entityId, std::optional<QString> details)
{
    const SqlRows rows = co_await tx.select(kNewestTimestamp);
    DateTime stamp = clock.now();
    const SqlValue& newest = rows.front()[u"newest"];
    if (const auto* secs = std::get_if<qint64>(&newest)) {
        const DateTime stored = DateTime::fromSecsSinceEpoch(*secs, true);
        if (stored.isAfter(stamp)) {
            stamp = stored;
        }
    }
    auto entry = AuditEventsCompanion::insert(newId(), std::move(entityType), std::move(entityId),
                                              action, stamp);
    if (details) {
        entry.setDetails(*details);
    }
    co_await insertRow(tx, entry);
}

}  // namespace

QCoro::Task<void> AuditLog::record(Executor& executor, AuditAction action, QString entityType,
                                   QString entityId, std::optional<QString> details)
{
    const Clock& clock = clock_;
    co_await inTransaction(executor, [&](Transaction& tx) -> QCoro::Task<void> {
        co_await writeEntry(tx, clock, action, entityType, entityId, details);
    });
}

QCoro::Task<void> AuditLog::record(AuditAction action, QString entityType, QString entityId,
                                   std::optional<QString> details)
{
    co_await record(db_, action, std::move(entityType), std::move(entityId), std::move(details));
}

Watch<std::vector<AuditEvent>>* AuditLog::watchRecent(QObject* owner, int limit)
{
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
