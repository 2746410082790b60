#pragma once

#include "fleet/core/CalendarRules.h"
#include "fleet/core/FleetEvent.h"

#include <QDate>
#include <QString>

#include <vector>

namespace welmora::test {

// A wall-clock moment in the tests' time zone (Europe/Warsaw).
inline store::DateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return fleet::localDateTime(QDate(y, mo, d), h, mi);
}

// The ids of the events, in their order.
inline std::vector<QString> idsOf(const std::vector<fleet::FleetEvent>& events)
{
    std::vector<QString> ids;
    for (const fleet::FleetEvent& e : events) {
        ids.push_back(e.id);
    }
    return ids;
}

}  // namespace welmora::test
