#pragma once

#include "store/records/DateTime.h"
#include "store/records/Domain.h"
#include "store/records/Records.h"
#include "store/schema/TableDef.h"
#include "store/sql/Executor.h"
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

// The one way to read a row by its id. The row of that id in `table`, marked
// deleted or not; none when there is no such row. `liveOnly` skips a row
// marked deleted.
QCoro::Task<std::optional<SqlRow>> findRowById(Executor& executor, QString table, QString id,
                                               bool liveOnly = false);

// The record of that id in its table, read as findRowById reads it.
template <class R>
QCoro::Task<std::optional<R>> findById(Executor& executor, QString id, bool liveOnly = false)
{
    const std::optional<SqlRow> row =
        co_await findRowById(executor, R::table().sqlName, std::move(id), liveOnly);
    if (!row) {
        co_return std::nullopt;
    }
    co_return R::readRow(*row);
}

// The row of that id, or a DomainValidationException with `missingMessage`,
// the sentence a screen shows when the record is gone.
template <class R>
QCoro::Task<R> requireById(Executor& executor, QString id, QString missingMessage)
{
    std::optional<R> record = co_await findById<R>(executor, std::move(id));
    if (!record) {
        throw DomainValidationException(missingMessage);
    }
    R found = std::move(*record);
    co_return found;
}

// Whether the protocol is closed: finalized, or sealed whatever its status
// says (a status set back to draft outside the program does not reopen it).
QCoro::Task<bool> isClosedProtocol(Executor& executor, Protocol protocol);

// The protocol with that id, which must exist ("Protokół <id> nie istnieje.")
// and still be a draft (else `finalizedMessage`): the check before a change
// of a protocol's photos or damage markers.
QCoro::Task<Protocol> requireDraftProtocol(Executor& executor, QString protocolId,
                                           QString finalizedMessage);

}  // namespace welmora::store
