/*
 * Answers questions about one calendar event: whether it is running or late, how long it lasts,
 * how it looks and reads. Nothing here reads the clock; callers pass the moment. Lateness steers
 * both the range text and the style, and it needs an empty `end`. An event built while its return
 * lay ahead has an end, so it does not turn overdue until it is built again.
 */
#include "fleet/core/FleetEvent.h"

#include "store/records/PolishPlural.h"

#include <QLocale>

#include <array>

namespace welmora::fleet {

namespace {

// In microseconds, to match microsSinceEpoch.
constexpr qint64 kMinute = 60LL * 1'000'000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// The rows must stand in the order of FleetEventStyleKey, because fleetEventStyle uses the key's
// value as the index. The array is built once, on first use, and references to its rows stay valid
// afterwards.
const std::array<FleetEventStyle, 5>& styles()
{
    static const std::array<FleetEventStyle, 5> all{{
        {FleetEventStyleKey::issue, 0x15203A, 0x3B82F6, 0x3B82F6, false,
         QStringLiteral("U klienta")},
        {FleetEventStyleKey::reservation, 0x10261E, 0x34D399, 0x34D399, false,
         QStringLiteral("Rezerwacja")},
        {FleetEventStyleKey::service, 0x2A2211, 0xFBBF24, 0xFBBF24, false,
         QStringLiteral("Serwis")},
        {FleetEventStyleKey::blocked, 0x1E2330, 0x343C51, 0xAEB4C2, true,
         QStringLiteral("Niedostępny")},
        {FleetEventStyleKey::overdue, 0x2B1619, 0xF87171, 0xF87171, false,
         QStringLiteral("Po terminie")},
    }};
    return all;
}

}  // namespace

const FleetEventStyle& fleetEventStyle(FleetEventStyleKey key)
{
    return styles()[static_cast<size_t>(key)];
}

bool FleetEvent::isActiveAt(const DateTime& t) const
{
    if (t.isBefore(start)) {
        return false;
    }
    return !end || t.isBefore(*end);
}

bool FleetEvent::isOverdue(const DateTime& now) const
{
    return kind == FleetEventKind::issue && !end && expectedReturnAt &&
           expectedReturnAt->isBefore(now);
}

QString FleetEvent::durationText() const
{
    if (!end) {
        return QStringLiteral("bez ustalonego końca");
    }
    // Elapsed time cut down to whole units, not calendar days: 47 hours give "1 dzień", 90 minutes
    // "1 godzina".
    const qint64 length = end->microsSinceEpoch() - start.microsSinceEpoch();
    const qint64 hours = length / kHour;
    if (hours >= 24) {
        const qint64 days = length / kDay;
        return days == 1 ? QStringLiteral("1 dzień")
                         : QString::number(days) + QStringLiteral(" dni");
    }
    if (hours < 1) {
        return QString::number(length / kMinute) + QStringLiteral(" min");
    }
    return QString::number(hours) + QLatin1Char(' ') +
           store::polishPlural(hours, QStringLiteral("godzina"), QStringLiteral("godziny"),
                               QStringLiteral("godzin"));
}

QString FleetEvent::rangeText(const DateTime& now) const
{
    const QString from = formatEventTime(start);
    if (end) {
        return from + QStringLiteral("\n→ ") + formatEventTime(*end);
    }
    // isOverdue is true only when an expected return is present, which makes the dereference below
    // valid.
    if (isOverdue(now)) {
        return from + QStringLiteral("\nTermin minął ") + formatEventTime(*expectedReturnAt);
    }
    return from + QStringLiteral("\ndo odwołania");
}

const FleetEventStyle& FleetEvent::style(const DateTime& now) const
{
    // Asked before the kind, since a late handover still has the kind issue and would otherwise
    // take its normal look.
    if (isOverdue(now)) {
        return fleetEventStyle(FleetEventStyleKey::overdue);
    }
    switch (kind) {
    case FleetEventKind::issue:
        return fleetEventStyle(FleetEventStyleKey::issue);
    case FleetEventKind::reservation:
        return fleetEventStyle(FleetEventStyleKey::reservation);
    case FleetEventKind::service:
        return fleetEventStyle(FleetEventStyleKey::service);
    case FleetEventKind::blocked:
        break;
    }
    return fleetEventStyle(FleetEventStyleKey::blocked);
}

// An absent argument cannot clear the end, so a copy never becomes open-ended this way. The order
// of start and end is not checked, and the expected return stays as it was.
FleetEvent FleetEvent::copyWithTimes(std::optional<DateTime> newStart,
                                     std::optional<DateTime> newEnd) const
{
    FleetEvent copy = *this;
    if (newStart) {
        copy.start = *newStart;
    }
    if (newEnd) {
        copy.end = *newEnd;
    }
    return copy;
}

bool compareByStart(const FleetEvent& a, const FleetEvent& b)
{
    return a.start.isBefore(b.start);
}

QString formatEventTime(const DateTime& moment)
{
    // The locale is named outright, so month names stay Polish whatever the system language is.
    static const QLocale polish(QLocale::Polish, QLocale::Poland);
    return polish.toString(moment.toLocal().toQDateTime(), QStringLiteral("d MMMM yyyy, HH:mm"));
}

}  // namespace welmora::fleet
