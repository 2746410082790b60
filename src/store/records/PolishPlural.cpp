/*
 * Picks one of three noun forms from the count's last two digits, with 1 as a special case.
 */
#include "store/records/PolishPlural.h"

namespace welmora::store {

QString polishPlural(qint64 n, const QString& one, const QString& few, const QString& many)
{
    // Negating as unsigned keeps the lowest qint64 from overflowing.
    const quint64 count = n < 0 ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
    if (count == 1) {
        return one;
    }
    const quint64 lastDigit = count % 10;
    const quint64 lastTwo = count % 100;
    if (lastDigit >= 2 && lastDigit <= 4 && (lastTwo < 12 || lastTwo > 14)) {
        return few;
    }
    return many;
}

}  // namespace welmora::store
