#pragma once

#include "store/records/DateTime.h"
#include "store/records/Enums.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace welmora::fleet {

using store::DateTime;
using store::FleetEventKind;
using store::FleetEventOrigin;
using store::VehicleFleetStatus;

// Which of the five fixed looks a calendar event takes; the screens pick the
// icon by it.
enum class FleetEventStyleKey { issue, reservation, service, blocked, overdue };

// The look of an event bar, its legend entry and its side-panel badge.
// Colours are 0xRRGGBB.
struct FleetEventStyle {
    FleetEventStyleKey key;
    quint32 background;
    quint32 accent;
    quint32 foreground;
    bool hatched;
    QString label;

    bool operator==(const FleetEventStyle&) const = default;
};

const FleetEventStyle& fleetEventStyle(FleetEventStyleKey key);

// One occupation of a vehicle on the calendar: a closed handover until the
// car is back, or a planned reservation, service time or blocked period.
struct FleetEvent {
    // "protocol:<id>" or "reservation:<id>"; unique within a snapshot.
    QString id;
    QString vehicleId;
    FleetEventKind kind = FleetEventKind::issue;
    FleetEventOrigin origin = FleetEventOrigin::protocol;
    DateTime start;
    // None: open-ended.
    std::optional<DateTime> end;
    // The handover's planned return (issue events only).
    std::optional<DateTime> expectedReturnAt;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> protocolId;
    std::optional<QString> reservationId;
    std::optional<QString> clientId;

    bool operator==(const FleetEvent&) const = default;

    // Started at or before t, and not yet ended at t (an end at t is over).
    bool isActiveAt(const DateTime& t) const;
    // A handover still open whose expected return lies before now.
    bool isOverdue(const DateTime& now) const;
    // "bez ustalonego końca", "45 min", "1 godzina", "3 godziny", "1 dzień", "4 dni".
    QString durationText() const;
    // The start and the end (or "do odwołania", or the missed return) on two lines.
    QString rangeText(const DateTime& now) const;
    const FleetEventStyle& style(const DateTime& now) const;
    // A copy with a new start and/or end; an absent argument keeps the old value.
    FleetEvent copyWithTimes(std::optional<DateTime> start = std::nullopt,
                             std::optional<DateTime> end = std::nullopt) const;
};

// Earlier start first; equal starts in no defined order.
bool compareByStart(const FleetEvent& a, const FleetEvent& b);

// "d MMMM yyyy, HH:mm" in Polish, in local time.
QString formatEventTime(const DateTime& moment);

}  // namespace welmora::fleet
