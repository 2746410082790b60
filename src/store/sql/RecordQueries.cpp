#include "store/sql/RecordQueries.h"

#include "store/records/Domain.h"
#include "store/sql/Executor.h"

namespace welmora::store {
namespace {

const QString kHasSeals =
    QStringLiteral("SELECT EXISTS (SELECT 1 FROM protocol_seals WHERE protocol_id = ?) AS sealed");

}  // namespace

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
    co_return !rows.empty() && rows.front().integer(u"sealed") != 0;
}

}  // namespace welmora::store
