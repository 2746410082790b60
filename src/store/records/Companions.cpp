/*
 * Backs the companion macros: accessors resolve a field name to its slot through the table
 * definition, and the setters of refused columns throw in the insert form.
 */
#include "store/records/Companions.h"

#include <stdexcept>

namespace welmora::store::detail {

int columnIndexOfField(const TableDef& table, QStringView field)
{
    // A linear scan is enough, as each accessor keeps the index in a function-local static.
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].fieldName == field) {
            return static_cast<int>(i);
        }
    }
    throw std::logic_error(QStringLiteral("%1 has no field %2")
                               .arg(table.valueSetName, field.toString())
                               .toStdString());
}

void refuseAtInsert(const TableDef& table, QStringView field)
{
    throw std::logic_error(QStringLiteral("%1: the insert form does not take %2")
                               .arg(table.valueSetName, field.toString())
                               .toStdString());
}

}  // namespace welmora::store::detail
