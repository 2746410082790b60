#pragma once

#include "store/records/DateTime.h"
#include "store/records/Enums.h"
#include "store/records/PolishPlural.h"
#include "store/records/Records.h"
#include "store/records/UriText.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace welmora::views {

// The Polish form of a counted noun: `one` for 1, `few` for 2-4, 22-24, ...
// (but not 12-14), `many` for everything else, 0 and 11-21 included.
// A negative count takes the form of its magnitude.
using store::polishPlural;

// Reads a web address as typed by a person (store/records/UriText.h).
using store::tryParseUri;

// The one or two letters of an avatar: "?" for a blank name, the first letter
// of a single word, else the first letters of the first and the last word.
QString initialsOf(const QString& name);

// The label of an audit action, the same on every screen that shows audit
// entries: "Zamknięto protokół", "Usunięto dane osobowe (RODO)", ...
QString auditActionLabel(store::AuditAction action);

// An audit entry as a line of a history: the action's label, then " — " and
// the details when there are any ("Wygenerowano PDF — WYD/2026/0001-…").
QString auditEventLine(store::AuditAction action, const std::optional<QString>& details);
QString auditEventLine(const store::AuditEvent& event);

// "1 dzień" for 1, otherwise the number followed by " dni".
QString formatDayCount(qint64 n);

// Calendar days from the local date of `from` to the local date of `to`
// (negative when `to` lies on an earlier day). A day of a clock change counts
// as one day like any other.
qint64 calendarDaysBetween(const store::DateTime& from, const store::DateTime& to);

// The state of an expected return at `now`: unset without a date, overdue once
// it has passed, soon when it falls later today or tomorrow, ok otherwise.
store::ReturnDue returnDueOf(const std::optional<store::DateTime>& expected,
                             const store::DateTime& now);

// "Termin nieustalony", "Zwrot dzisiaj", "Zwrot jutro", "Zwrot za 5 dni",
// "Dzień po terminie" or "3 dni po terminie", by calendar days from today.
QString describeReturnDue(const std::optional<store::DateTime>& expected,
                          const store::DateTime& now);

}  // namespace welmora::views
