/*
 * Builds the short Polish texts and the return state that screens show, from values passed in and
 * without stored state. The return functions share calendarDaysBetween(), but returnDueOf() also
 * compares exact times, so the two can differ on the due day.
 */
#include "views/widgets/TextHelpers.h"

#include <QRegularExpression>
#include <QStringList>

namespace welmora::views {

QString initialsOf(const QString& name)
{
    // With Unicode properties on, \s also matches spaces such as the no-break space.
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QStringList parts = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return QStringLiteral("?");
    }
    // Needs a non-empty word, which SkipEmptyParts ensures.
    auto first = [](const QString& word) {
        // A letter outside the basic plane is two UTF-16 units; keep it whole.
        const int len = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        return word.left(len).toUpper();
    };
    if (parts.size() == 1) {
        return first(parts.first());
    }
    // Middle words are ignored: "ala ma kota" gives "AK".
    return first(parts.first()) + first(parts.last());
}

QString auditActionLabel(store::AuditAction action)
{
    // Without a default branch, the compiler can warn when a new action has no label; a value
    // outside the list gives an empty text.
    switch (action) {
    case store::AuditAction::created:
        return QStringLiteral("Utworzono");
    case store::AuditAction::updated:
        return QStringLiteral("Zmieniono");
    case store::AuditAction::finalized:
        return QStringLiteral("Zamknięto protokół");
    case store::AuditAction::amended:
        return QStringLiteral("Dodano korektę");
    case store::AuditAction::exported:
        return QStringLiteral("Wygenerowano PDF");
    case store::AuditAction::signed_:
        return QStringLiteral("Złożono podpis");
    case store::AuditAction::backedUp:
        return QStringLiteral("Wykonano kopię zapasową");
    case store::AuditAction::restored:
        return QStringLiteral("Odtworzono dane z kopii");
    case store::AuditAction::erased:
        return QStringLiteral("Usunięto dane osobowe (RODO)");
    }
    return QString();
}

QString auditEventLine(store::AuditAction action, const std::optional<QString>& details)
{
    QString line = auditActionLabel(action);
    // Empty details count as none, so no dash is left hanging at the end.
    if (details && !details->isEmpty()) {
        line += QStringLiteral(" — ") + *details;
    }
    return line;
}

QString auditEventLine(const store::AuditEvent& event)
{
    return auditEventLine(event.action(), event.details());
}

QString formatDayCount(qint64 n)
{
    return n == 1 ? QStringLiteral("1 dzień") : QString::number(n) + QStringLiteral(" dni");
}

qint64 calendarDaysBetween(const store::DateTime& from, const store::DateTime& to)
{
    // Compares dates, not elapsed time: 23:50 to 00:10 the next night is one day, 00:10 to 23:50
    // is none.
    return from.toLocal().toQDateTime().date().daysTo(to.toLocal().toQDateTime().date());
}

store::ReturnDue returnDueOf(const std::optional<store::DateTime>& expected,
                             const store::DateTime& now)
{
    if (!expected) {
        return store::ReturnDue::unset;
    }
    // Checked first and to the exact time: a return due today at 10:00 is overdue at 11:00, while
    // describeReturnDue() still says "Zwrot dzisiaj".
    if (now.isAfter(*expected)) {
        return store::ReturnDue::overdue;
    }
    // A difference of 0 or 1 day is soon; from 2 on it is ok.
    return calendarDaysBetween(now, *expected) > 1 ? store::ReturnDue::ok : store::ReturnDue::soon;
}

QString describeReturnDue(const std::optional<store::DateTime>& expected,
                          const store::DateTime& now)
{
    if (!expected) {
        return QStringLiteral("Termin nieustalony");
    }
    const qint64 days = calendarDaysBetween(now, *expected);
    if (days == 0) {
        return QStringLiteral("Zwrot dzisiaj");
    }
    if (days == 1) {
        return QStringLiteral("Zwrot jutro");
    }
    if (days == -1) {
        return QStringLiteral("Dzień po terminie");
    }
    if (days < -1) {
        // Negated, because formatDayCount() keeps a minus sign: -3 is passed as 3 and gives "3 dni
        // po terminie".
        return formatDayCount(-days) + QStringLiteral(" po terminie");
    }
    // Only 2 days or more get here, so the singular form does not occur.
    return QStringLiteral("Zwrot za ") + formatDayCount(days);
}

}  // namespace welmora::views
