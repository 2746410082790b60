#pragma once

#include "store/records/DateTime.h"
#include "store/records/Records.h"
#include "store/sql/SqlValue.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace welmora::store {

// The record of the first row of a result, or none when the result is empty.
template <class R>
std::optional<R> firstRecord(const SqlRows& rows)
{
    if (rows.empty()) {
        return std::nullopt;
    }
    return R::readRow(rows.front());
}

// A date-time as the tables keep it: whole seconds since the epoch, rounded
// towards the earlier second, for comparisons in SQL.
inline SqlValue storedTime(const DateTime& moment)
{
    return SqlValue(moment.secsSinceEpoch());
}

class Executor;

// Whether the protocol is closed: finalized, or sealed whatever its status
// says (a status set back to draft outside the program does not reopen it).
QCoro::Task<bool> isClosedProtocol(Executor& executor, Protocol protocol);

// The protocol with that id, which must exist ("Protokół <id> nie istnieje.")
// and still be a draft (else `finalizedMessage`): the check before a change
// of a protocol's photos or damage markers.
QCoro::Task<Protocol> requireDraftProtocol(Executor& executor, QString protocolId,
                                           QString finalizedMessage);

}  // namespace welmora::store
