#pragma once

#include "store/records/FieldValue.h"
#include "store/records/RowValues.h"
#include "store/sql/SqlValue.h"

#include <initializer_list>
#include <memory>
#include <utility>

namespace welmora::test {

// A result row made by hand: column names and their stored values.
inline store::SqlRow sqlRow(std::initializer_list<std::pair<QString, store::SqlValue>> columns)
{
    auto names = std::make_shared<QStringList>();
    std::vector<store::SqlValue> values;
    for (const auto& [name, value] : columns) {
        names->append(name);
        values.push_back(value);
    }
    return store::SqlRow(std::move(names), std::move(values));
}

// The stored value of a column's SQL default literal ('text', 1, 0.5).
inline store::SqlValue defaultValue(const store::ColumnDef& column)
{
    if (!column.defaultLiteral) {
        return {};
    }
    const QString& literal = *column.defaultLiteral;
    if (literal.startsWith(QLatin1Char('\''))) {
        return literal.mid(1, literal.size() - 2)
            .replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    bool whole = false;
    const qint64 number = literal.toLongLong(&whole);
    if (whole) {
        return number;
    }
    return literal.toDouble();
}

// The record that reading back an insert of `values` would give: absent
// columns take their SQL default, or NULL. For tests of code over records
// that need no database.
template <class R>
R recordOf(const store::RowValues& values)
{
    const store::TableDef& table = values.table();
    auto names = std::make_shared<QStringList>();
    std::vector<store::SqlValue> row;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const store::ColumnDef& column = table.columns[i];
        names->append(column.sqlName);
        const auto& slot = values.slot(static_cast<int>(i));
        row.push_back(slot ? store::fieldToSql(*slot, column) : defaultValue(column));
    }
    return R::readRow(store::SqlRow(std::move(names), std::move(row)));
}

template <class R, class ValueSet>
R recordOf(const ValueSet& values) requires requires
{
    values.values();
}
{
    return recordOf<R>(values.values());
}

}  // namespace welmora::test
