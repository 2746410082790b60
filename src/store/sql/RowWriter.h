#pragma once

#include "store/records/RowValues.h"
#include "store/sql/Executor.h"

#include <QCoro/QCoroTask>

#include <concepts>

namespace welmora::store {

// The writers every repository uses. Each validates its value set against
// the table definition first (ValidationException, nothing sent to SQLite),
// binds every value, and names the table for change notification. SQLite's
// own errors (NOT NULL of an enumeration column, UNIQUE, FOREIGN KEY, a
// trigger) pass to the caller unchanged.

// Inserts one row with exactly the present slots; the other columns take
// their defaults.
QCoro::Task<void> insertRow(Executor& executor, RowValues values);

// Sets the present slots on every row that `where` selects and returns the
// number of changed rows. `where` is a program constant with ? placeholders
// for `whereArgs` ("\"id\" = ?"). With no slot present nothing is executed
// and the result is 0.
QCoro::Task<qint64> updateRows(Executor& executor, RowValues values, QString where,
                               SqlArgs whereArgs);

// Inserts the row, or when a row with its primary key exists updates that
// row instead: with the insert set's own columns, or with `updateSet` when one
// is given (an empty update set leaves the existing row as it is).
QCoro::Task<void> upsertRow(Executor& executor, RowValues insertSet);
QCoro::Task<void> upsertRow(Executor& executor, RowValues insertSet, RowValues updateSet);

// The same for the typed value sets (ClientsCompanion, ...).
template <class C>
concept TypedValueSet = requires(const C& c)
{
    {
        c.values()
        } -> std::convertible_to<const RowValues&>;
};

template <TypedValueSet C>
QCoro::Task<void> insertRow(Executor& executor, const C& values)
{
    return insertRow(executor, values.values());
}

template <TypedValueSet C>
QCoro::Task<qint64> updateRows(Executor& executor, const C& values, QString where,
                               SqlArgs whereArgs)
{
    return updateRows(executor, values.values(), std::move(where), std::move(whereArgs));
}

template <TypedValueSet C>
QCoro::Task<void> upsertRow(Executor& executor, const C& insertSet)
{
    return upsertRow(executor, insertSet.values());
}

template <TypedValueSet C>
QCoro::Task<void> upsertRow(Executor& executor, const C& insertSet, const C& updateSet)
{
    return upsertRow(executor, insertSet.values(), updateSet.values());
}

}  // namespace welmora::store
