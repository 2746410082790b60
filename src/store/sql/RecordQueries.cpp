#include "store/sql/RecordQueries.h"

#include "store/records/Domain.h"
#include "store/sql/Executor.h"

namespace welmora::store {

QCoro::Task<Protocol> requireDraftProtocol(Executor& executor, QString protocolId,
                                           QString finalizedMessage)
{
    const QString missing =
        QStringLiteral("Protokół ") + protocolId + QStringLiteral(" nie istnieje.");
    Protocol protocol = co_await requireById<Protocol>(executor, protocolId, missing);
    if (protocol.status() == ProtocolStatus::finalized) {
        throw DomainValidationException(finalizedMessage);
    }
    co_return protocol;
}

}  // namespace welmora::store
