/*
 * Reads single rows by id and decides whether a protocol may still be changed:
 * requireDraftProtocol() loads the record, then asks isClosedProtocol(), which looks at the status
 * and, if that does not settle it, at the seals. The queries go through the caller's Executor, so
 * passing a transaction runs the check inside it.
 */
#include "store/sql/RecordQueries.h"

#include "store/records/Domain.h"
#include "store/sql/Executor.h"

namespace welmora::store {
namespace {

const QString kHasSeals =
    QStringLiteral("SELECT EXISTS (SELECT 1 FROM protocol_seals WHERE protocol_id = ?) AS sealed");

}  // namespace

QCoro::Task<std::optional<SqlRow>> findRowById(Executor& executor, QString table, QString id,
                                               bool liveOnly)
{
    // SQL cannot bind a table name, so it goes into the text as given and must come from a table
    // definition; the id is bound.
    QString sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?");
    if (liveOnly) {
        sql += QStringLiteral(" AND is_deleted = 0");
    }
    SqlArgs args{std::move(id)};
    const SqlRows rows = co_await executor.select(std::move(sql), std::move(args));
    if (rows.empty()) {
        co_return std::nullopt;
    }
    co_return rows.front();
}

QCoro::Task<Protocol> requireDraftProtocol(Executor& executor, QString protocolId,
                                           QString finalizedMessage)
{
    const QString missing =
        QStringLiteral("Protokół ") + protocolId + QStringLiteral(" nie istnieje.");
    Protocol protocol = co_await requireById<Protocol>(executor, protocolId, missing);
    const bool closed = co_await isClosedProtocol(executor, protocol);
    if (closed) {
        throw DomainValidationException(finalizedMessage);
    }
    co_return protocol;
}

QCoro::Task<bool> isClosedProtocol(Executor& executor, Protocol protocol)
{
    if (protocol.status() == ProtocolStatus::finalized) {
        co_return true;
    }
    SqlArgs args{protocol.id()};
    const SqlRows rows = co_await executor.select(kHasSeals, args);
    // EXISTS yields one row holding 0 or 1, so the value decides, not the presence of a row.
    co_return !rows.empty() && rows.front().integer(u"sealed") != 0;
}

}  // namespace welmora::store
