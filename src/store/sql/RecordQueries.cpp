#include "store/sql/RecordQueries.h"

#include "store/records/Domain.h"
#include "store/sql/Executor.h"

namespace welmora::store {
namespace {

const QString kSelectProtocol = QStringLiteral("SELECT * FROM protocols WHERE id = ?");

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
    if (protocol->status() == ProtocolStatus::finalized) {
        throw DomainValidationException(finalizedMessage);
    }
    Protocol draft = *protocol;
    co_return draft;
}

}  // namespace welmora::store
