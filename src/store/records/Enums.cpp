/*
 * Throws for enumFromName out of line, so Enums.h needs no include of the SQL errors.
 */
#include "store/records/Enums.h"

#include "store/sql/SqlErrors.h"

namespace welmora::store::detail {

void throwUnknownEnumName(std::string_view typeName, QStringView text)
{
    throw DataException(
        QStringLiteral("„%1” nie jest wartością %2.").arg(text.toString(), latin1(typeName)));
}

}  // namespace welmora::store::detail
