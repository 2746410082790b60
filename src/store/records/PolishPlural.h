#pragma once

#include <QString>
#include <QtGlobal>

namespace welmora::store {

// The form of a Polish noun that goes with the count `n`: `one` for 1, `few`
// when n ends in 2, 3 or 4 but not in 12, 13 or 14 (2 wpisy, 22 wpisy), and
// `many` for everything else (0, 5 to 21, 25 wpisów). Negative counts take
// the form of their absolute value.
QString polishPlural(qint64 n, const QString& one, const QString& few, const QString& many);

}  // namespace welmora::store
