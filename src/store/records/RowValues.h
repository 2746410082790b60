#pragma once

#include "store/records/FieldValue.h"
#include "store/schema/TableDef.h"
#include "store/sql/SqlErrors.h"
#include "store/sql/SqlValue.h"

#include <optional>
#include <utility>
#include <vector>

namespace welmora::store {

// Column name -> stored value of every present slot, in column order.
using ColumnValues = std::vector<std::pair<QString, SqlValue>>;

enum class ValidationReason {
    nullNotAllowed,  // a present null in a column that takes none
    tooShort,        // below the column's minimum length
    tooLong,         // above the column's maximum length
    missing,         // absent at insert, but the column has no default
};

struct ValidationFailure {
    QString field;  // the field name ("fullName")
    ValidationReason reason;
    int bound = 0;   // the minimum or maximum that was broken
    int length = 0;  // the length that was given

    // "fullName: za długie — dozwolone najwyżej 200, podano 201"
    QString describe() const;
    bool operator==(const ValidationFailure&) const = default;
};

// A value set that breaks its table's definition. Nothing of the statement
// was sent to SQLite. The text names the value set by its text form and
// gives one line per failure.
class ValidationException : public DataException {
public:
    ValidationException(QString valueSet, std::vector<ValidationFailure> failures);

    const QString& valueSet() const { return valueSet_; }
    const std::vector<ValidationFailure>& failures() const { return failures_; }

private:
    QString valueSet_;
    std::vector<ValidationFailure> failures_;
};

// A partial row of one table: one slot per column, in column order, plus the
// slot `rowid`. Each slot is absent, present with null, or present with a
// value of the column's kind. This is what every value set is made of; the
// typed value sets (ClientsCompanion, ...) wrap one, and code that builds a
// row from outside data column by column (the phone sync) uses it directly.
class RowValues {
public:
    explicit RowValues(const TableDef& table);

    const TableDef& table() const { return *table_; }

    // The slot of the column at this position: nullopt when absent.
    const std::optional<FieldValue>& slot(int column) const;
    // Sets (or with nullopt clears) the slot of the column at this position.
    // Throws DataException when the value does not fit the column's kind (the
    // typed value sets never do that).
    void setSlot(int column, std::optional<FieldValue> value);
    // The same by the column's SQL name; DataException also for a column the
    // table lacks.
    void setField(QStringView column, FieldValue value);

    // Sets a column, by its SQL name, from its stored form: NULL for a present
    // null; integers for date-times (seconds since the epoch) and booleans;
    // the value's name for enumerations. Throws DataException for a column the
    // table lacks or a value that does not fit it (an unknown name, say).
    void set(QStringView column, const SqlValue& value);
    // Makes the column's slot absent.
    void clear(QStringView column);
    bool isPresent(QStringView column) const;

    const Value<qint64>& rowid() const { return rowid_; }
    void setRowid(Value<qint64> rowid) { rowid_ = std::move(rowid); }

    // No slot present, rowid included.
    bool isEmpty() const;
    // Every present slot in its stored form, in column order (rowid last).
    ColumnValues columnValues() const;
    // "ProtocolsCompanion(id: Value(...), createdAt: Value.absent(), ..., rowid: Value.absent())"
    QString toString() const;

    bool operator==(const RowValues& other) const;

private:
    int indexOf(QStringView column) const;

    const TableDef* table_;
    std::vector<std::optional<FieldValue>> slots_;
    Value<qint64> rowid_;
};

// The failures of a value set against its table's definition, in column
// order; empty when it is valid. Enumeration columns are not checked. With
// `forInsert`, a column that must be given at insert and is absent fails.
std::vector<ValidationFailure> validateValueSet(const RowValues& values, bool forInsert);
// Throws ValidationException when validateValueSet finds anything.
void ensureValid(const RowValues& values, bool forInsert);

}  // namespace welmora::store
