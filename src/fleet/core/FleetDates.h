#pragma once

#include "store/records/DateTime.h"

#include <QString>
#include <QtGlobal>

namespace welmora::fleet {

// Calendar days from b's local date to a's local date: positive when a's date
// is later. Every calendar day counts as one, also the days on which the
// clocks change.
qint64 daysBetween(const store::DateTime& a, const store::DateTime& b);

// "1 dzień" for 1, otherwise the number followed by " dni".
QString formatDayCount(qint64 n);

// The local date as "dd.MM." and the year as it is ("05.03.2026").
QString formatShortDate(const store::DateTime& moment);

}  // namespace welmora::fleet
