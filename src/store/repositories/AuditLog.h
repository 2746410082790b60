#pragma once

#include "store/platform/Clock.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace welmora::store {

// The append-only log of events that matter as evidence. What it remembers
// (the newest timestamp) is kept with the database, so any number of logs
// over one database behave as one.
class AuditLog {
public:
    static constexpr int kDefaultRecentLimit = 200;

    AuditLog(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    // Writes one entry through `executor`: inside the caller's transaction
    // when it is one, as a statement of its own when it is the database.
    // There is no form without an executor, so that a transaction's body
    // cannot send an entry past its own transaction (it would wait for it).
    // The entry is stamped now, or with the newest timestamp of the log when
    // that is later, so the log never goes back in time. The newest
    // timestamp is read once per database and then carried in memory.
    QCoro::Task<void> record(Executor& executor, AuditAction action, QString entityType,
                             QString entityId, std::optional<QString> details = std::nullopt);

    // The newest entries first (at most `limit`), again after every change.
    Watch<std::vector<AuditEvent>>* watchRecent(QObject* owner, int limit = kDefaultRecentLimit);

    // The entries of one protocol, newest first.
    QCoro::Task<std::vector<AuditEvent>> getForProtocol(QString protocolId);

    // The ids of the entities of this type ("Client") that have an `erased`
    // entry, each once.
    QCoro::Task<std::vector<QString>> erasedEntityIds(QString entityType);

private:
    Database& db_;
    const Clock& clock_;
};

}  // namespace welmora::store
