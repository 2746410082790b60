#include "store/sql/RecordQueries.h"

#include "store/records/Domain.h"
#include "store/sql/Executor.h"

namespace welmora::store {
namespace {

const QString kSelectProtocol = QStringLiteral("SELECT * FROM protocols WHERE id = ?");
const QString kHasSeals = QStringLiteral(
    "SELECT EXISTS (SELECT 1 FROM protocol_seals WHERE protocol_id = ?) AS sealed");

}  // namespace

QCoro::Task<Protocol> requireDraftProtocol(Executor& executor, QString protocolId,
                                           QString finalizedMessage)
{
    SqlArgs args{protocolId};
    const SqlRows rows = co_await executor.select(kSelectProtocol, args);
    std::optional<Protocol> protocol = firstRecord<Protocol>(rows);
    if (!protocol) {
        throw DomainValidationException(QStringLiteral("Protokół ") + protocolId +
                                        QStringLiteral(" nie istnieje."));
    }
    const bool closed = co_await isClosedProtocol(executor, *protocol);
    if (closed) {
        throw DomainValidationException(finalizedMessage);
    }
    Protocol draft = *protocol;
    co_return draft;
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
