/*
 * Checks what was typed into the vehicle and client forms: a rule returns the message to show, or
 * none when the text passes. Trimming serves the check only; the caller's text stays as typed.
 */
#include "fleet/core/EntityFormRules.h"

#include "store/records/Domain.h"

namespace welmora::fleet {

namespace {

constexpr qint64 kFirstYear = 1950;
constexpr qint64 kLastYear = 2100;

// None for text that is not a whole decimal number, such as "2015r", and also for one too large
// for qint64.
std::optional<qint64> readYear(const QString& text)
{
    const QString t = store::trimmed(text);
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<QString> registrationProblem(const QString& text)
{
    if (store::trimmed(text).isEmpty()) {
        return QStringLiteral("Podaj numer rejestracyjny");
    }
    return std::nullopt;
}

std::optional<QString> clientNameProblem(const QString& text)
{
    if (store::trimmed(text).isEmpty()) {
        return QStringLiteral("Podaj imię i nazwisko klienta");
    }
    return std::nullopt;
}

std::optional<QString> productionYearProblem(const QString& text)
{
    if (store::trimmed(text).isEmpty()) {
        return std::nullopt;
    }
    const std::optional<qint64> year = readYear(text);
    if (!year) {
        return QStringLiteral("Podaj liczbę");
    }
    if (*year < kFirstYear || *year > kLastYear) {
        return QStringLiteral("Nieprawidłowy rok");
    }
    return std::nullopt;
}

// The range is not checked here: "1800" gives 1800, so productionYearProblem has to pass first.
std::optional<qint64> productionYearOf(const QString& text)
{
    if (store::trimmed(text).isEmpty()) {
        return std::nullopt;
    }
    return readYear(text);
}

}  // namespace welmora::fleet
