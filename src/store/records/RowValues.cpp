/*
 * Holds a partial row as one slot per table column and checks it against the table's definition.
 * Values enter through the setters, which refuse a value that doesn't fit its column before
 * touching the slot; they leave through columnValues() in stored form or toString() as text.
 * Required columns, nulls and text lengths are judged separately by validateValueSet, so a row can
 * be filled step by step in whatever order. ensureValid turns its findings into one exception,
 * whose text is built from describe().
 */
#include "store/records/RowValues.h"

namespace welmora::store {

QString ValidationFailure::describe() const
{
    QString reasonText;
    switch (reason) {
    case ValidationReason::nullNotAllowed:
        reasonText = QStringLiteral("nie może być puste (NULL)");
        break;
    case ValidationReason::tooShort:
        // Each arg() call fills the lowest-numbered placeholder left, so bound must come before
        // length: a minimum of 3 and a text of 2 give "co najmniej 3, podano 2".
        reasonText = QStringLiteral("za krótkie — wymagane co najmniej %1, podano %2")
                         .arg(bound)
                         .arg(length);
        break;
    case ValidationReason::tooLong:
        reasonText =
            QStringLiteral("za długie — dozwolone najwyżej %1, podano %2").arg(bound).arg(length);
        break;
    case ValidationReason::missing:
        reasonText = QStringLiteral("brak wymaganej wartości");
        break;
    }
    return field + QStringLiteral(": ") + reasonText;
}

namespace {

QString validationMessage(const QString& valueSet, const std::vector<ValidationFailure>& failures)
{
    QString text = QStringLiteral("Nieprawidłowe dane do zapisu: ") + valueSet;
    for (const ValidationFailure& failure : failures) {
        text += QLatin1Char('\n') + failure.describe();
    }
    return text;
}

}  // namespace

// The base class is initialised before the members, so the message is built while both parameters
// are still intact; only then are they moved into the fields.
ValidationException::ValidationException(QString valueSet, std::vector<ValidationFailure> failures)
    : DataException(validationMessage(valueSet, failures)),
      valueSet_(std::move(valueSet)),
      failures_(std::move(failures))
{
}

// Every slot starts absent. Only the table's address is kept, so the table must outlive this
// object and keep its columns: slot i belongs to column i.
RowValues::RowValues(const TableDef& table) : table_(&table), slots_(table.columns.size()) {}

const std::optional<FieldValue>& RowValues::slot(int column) const
{
    return slots_.at(static_cast<size_t>(column));
}

void RowValues::setSlot(int column, std::optional<FieldValue> value)
{
    // at() throws std::out_of_range for a bad position, negative ones included, since the cast
    // makes them huge. The unchecked index into slots_ below relies on this.
    const ColumnDef& def = table_->columns.at(static_cast<size_t>(column));
    // Without a value the kind check is skipped, so clearing a slot works for every column.
    if (value && !fieldFitsColumn(*value, def)) {
        throw DataException(QStringLiteral("Kolumna %1.%2: wartość innego rodzaju niż kolumna.")
                                .arg(table_->sqlName, def.sqlName));
    }
    slots_[static_cast<size_t>(column)] = std::move(value);
}

void RowValues::setField(QStringView column, FieldValue value)
{
    setSlot(indexOf(column), std::move(value));
}

int RowValues::indexOf(QStringView column) const
{
    // A negative index means that the table lacks the column. Throwing here lets callers index
    // columns and slots_ unchecked.
    const int index = table_->columnIndex(column);
    if (index < 0) {
        throw DataException(
            QStringLiteral("Tabela %1 nie ma kolumny %2.").arg(table_->sqlName, column.toString()));
    }
    return index;
}

void RowValues::set(QStringView column, const SqlValue& value)
{
    const int index = indexOf(column);
    const ColumnDef& def = table_->columns[static_cast<size_t>(index)];
    QString error;
    std::optional<FieldValue> field = fieldFromSql(value, def, &error);
    // No field means that the conversion failed, not that the value is null. The throw leaves the
    // slot as it was.
    if (!field) {
        throw DataException(
            QStringLiteral("Kolumna %1.%2: %3.").arg(table_->sqlName, def.sqlName, error));
    }
    slots_[static_cast<size_t>(index)] = std::move(field);
}

void RowValues::clear(QStringView column)
{
    slots_[static_cast<size_t>(indexOf(column))].reset();
}

bool RowValues::isPresent(QStringView column) const
{
    return slots_[static_cast<size_t>(indexOf(column))].has_value();
}

// A present null counts as content, so a row that only sets a column to null isn't empty.
bool RowValues::isEmpty() const
{
    if (rowid_.isPresent()) {
        return false;
    }
    for (const auto& s : slots_) {
        if (s) {
            return false;
        }
    }
    return true;
}

ColumnValues RowValues::columnValues() const
{
    ColumnValues values;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i]) {
            const ColumnDef& def = table_->columns[i];
            values.emplace_back(def.sqlName, fieldToSql(*slots_[i], def));
        }
    }
    // rowid has two levels: it may be absent and is then left out, or present without a number and
    // is then given as a default SqlValue.
    if (rowid_.isPresent()) {
        values.emplace_back(QStringLiteral("rowid"),
                            rowid_.value() ? SqlValue(*rowid_.value()) : SqlValue());
    }
    return values;
}

QString RowValues::toString() const
{
    static const QString absent = QStringLiteral("Value.absent()");
    QString text = table_->valueSetName + QLatin1Char('(');
    for (size_t i = 0; i < slots_.size(); ++i) {
        const ColumnDef& def = table_->columns[i];
        text += def.fieldName + QStringLiteral(": ");
        text += slots_[i] ? QStringLiteral("Value(") + formatFieldValue(*slots_[i], def) +
                                QLatin1Char(')')
                          : absent;
        // The separator needs no check for the last column, because rowid always follows.
        text += QStringLiteral(", ");
    }
    text += QStringLiteral("rowid: ");
    if (rowid_.isAbsent()) {
        text += absent;
    } else {
        text += QStringLiteral("Value(") +
                (rowid_.value() ? QString::number(*rowid_.value()) : QStringLiteral("null")) +
                QLatin1Char(')');
    }
    return text + QLatin1Char(')');
}

// Tables are compared by address, so rows built on two equal copies of a definition are unequal.
bool RowValues::operator==(const RowValues& other) const
{
    return table_ == other.table_ && slots_ == other.slots_ && rowid_ == other.rowid_;
}

std::vector<ValidationFailure> validateValueSet(const RowValues& values, bool forInsert)
{
    std::vector<ValidationFailure> failures;
    const TableDef& table = values.table();
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef& column = table.columns[i];
        // Skipped before the slot is looked at, so an absent or null enumeration isn't reported
        // either, even if the column is required.
        if (column.kind == ColumnKind::Enum) {
            continue;
        }
        const std::optional<FieldValue>& slot = values.slot(static_cast<int>(i));
        // Absent and null differ: an absent column is a failure only at insert, while a present
        // null in a column that takes none fails for updates too.
        if (!slot) {
            if (forInsert && column.requiredOnInsert()) {
                failures.push_back({column.fieldName, ValidationReason::missing});
            }
            continue;
        }
        if (std::holds_alternative<std::monostate>(*slot)) {
            if (!column.nullable) {
                failures.push_back({column.fieldName, ValidationReason::nullNotAllowed});
            }
            continue;
        }
        const auto* text = std::get_if<QString>(&*slot);
        if (!text) {
            continue;
        }
        // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji,
        // counts as two.
        const int length = static_cast<int>(text->size());
        // At most one length failure per column, the minimum first. With a minimum of 3, "ab"
        // yields tooShort with bound 3 and length 2.
        if (column.minLength && length < *column.minLength) {
            failures.push_back(
                {column.fieldName, ValidationReason::tooShort, *column.minLength, length});
        } else if (column.maxLength && length > *column.maxLength) {
            failures.push_back(
                {column.fieldName, ValidationReason::tooLong, *column.maxLength, length});
        }
    }
    return failures;
}

void ensureValid(const RowValues& values, bool forInsert)
{
    std::vector<ValidationFailure> failures = validateValueSet(values, forInsert);
    if (!failures.empty()) {
        throw ValidationException(values.toString(), std::move(failures));
    }
}

}  // namespace welmora::store
