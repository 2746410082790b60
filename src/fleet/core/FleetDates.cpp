/*
 * Counts and prints days by the local calendar, dropping the time of day after the conversion to
 * local time.
 */
#include "fleet/core/FleetDates.h"

#include <QDate>
#include <QDateTime>

namespace welmora::fleet {

// 23:59 and 00:01 of the next day are one day apart. daysTo counts towards its argument, hence
// dateB first.
qint64 daysBetween(const store::DateTime& a, const store::DateTime& b)
{
    const QDate dateA = a.toLocal().toQDateTime().date();
    const QDate dateB = b.toLocal().toQDateTime().date();
    return dateB.daysTo(dateA);
}

QString formatDayCount(qint64 n)
{
    return n == 1 ? QStringLiteral("1 dzień") : QString::number(n) + QStringLiteral(" dni");
}

QString formatShortDate(const store::DateTime& moment)
{
    const QDate date = moment.toLocal().toQDateTime().date();
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

}  // namespace welmora::fleet
