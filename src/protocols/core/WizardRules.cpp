/*
 * Looks up the wizard's step texts and interprets the mileage field. Both text functions go
 * through stepTexts, which checks the step before indexing the shared table. Both mileage
 * functions parse with readWholeNumber: mileageProblem explains a rejected text, while
 * mileageToStore picks the value that a save keeps. The two differ on a return mileage below the
 * handover's, which is reported as a problem but still returned for storing.
 */
#include "protocols/core/WizardRules.h"

#include "store/records/Domain.h"

#include <array>
#include <limits>

namespace welmora::protocols {

namespace {

struct StepTexts {
    const char* issueLabel;
    const char* returnLabel;
    const char* issueHint;
    const char* returnHint;
};

// The step number is the index, so the rows must stay in step order. The texts are UTF-8 bytes,
// hence fromUtf8 in the readers.
constexpr std::array<StepTexts, kWizardStepCount> kSteps{{
    {"Klient i pojazd", "Strony", "Wskaż klienta i pojazd zastępczy", "Wskaż klienta i pojazd"},
    {"Stan pojazdu", "Stan przy zwrocie", "Przebieg, paliwo, wyposażenie i uszkodzenia",
     "Porównaj stan z wydaniem"},
    {"Zdjęcia", "Zdjęcia", "Udokumentuj stan na zdjęciach", "Udokumentuj stan na zdjęciach"},
    {"Podpis", "Podpis", "Podsumowanie i podpis klienta", "Podsumowanie i podpis klienta"},
}};

const StepTexts* stepTexts(int step)
{
    // Checked before the cast, because a negative step would become a huge index. The callers turn
    // the null into an empty string.
    if (step < 0 || step >= kWizardStepCount) {
        return nullptr;
    }
    return &kSteps[static_cast<size_t>(step)];
}

}  // namespace

QString wizardStepLabel(store::ProtocolKind kind, int step)
{
    const StepTexts* texts = stepTexts(step);
    if (!texts) {
        return {};
    }
    return QString::fromUtf8(kind == store::ProtocolKind::issue ? texts->issueLabel
                                                                : texts->returnLabel);
}

QString wizardStepHint(store::ProtocolKind kind, int step)
{
    const StepTexts* texts = stepTexts(step);
    if (!texts) {
        return {};
    }
    return QString::fromUtf8(kind == store::ProtocolKind::issue ? texts->issueHint
                                                                : texts->returnHint);
}

std::optional<qint64> readWholeNumber(const QString& text)
{
    QString t = store::trimmed(text);
    if (t.isEmpty()) {
        return std::nullopt;
    }
    bool negative = false;
    if (t.front() == u'+' || t.front() == u'-') {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    if (t.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : t) {
        // Only ASCII digits pass, so "+-5", "12 000" and digits of other scripts are rejected
        // here. A sign or space that toULongLong might accept by itself never reaches it.
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    // The magnitude as unsigned, so that the most negative value reads too.
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, 10);
    // Fails when the digits exceed even the unsigned 64-bit range.
    if (!ok) {
        return std::nullopt;
    }
    constexpr qulonglong maxPositive = static_cast<qulonglong>(std::numeric_limits<qint64>::max());
    if (negative) {
        if (magnitude > maxPositive + 1) {
            return std::nullopt;
        }
        // The magnitude 9223372036854775808 is one above the largest qint64, so the minimum is
        // returned directly; negating it after a cast would overflow.
        return magnitude == maxPositive + 1 ? std::numeric_limits<qint64>::min()
                                            : -static_cast<qint64>(magnitude);
    }
    if (magnitude > maxPositive) {
        return std::nullopt;
    }
    return static_cast<qint64>(magnitude);
}

std::optional<QString> mileageProblem(const QString& mileageText,
                                      std::optional<qint64> issueMileage)
{
    const QString t = store::trimmed(mileageText);
    if (t.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<qint64> value = readWholeNumber(t);
    if (!value) {
        return QStringLiteral(
                   "Przebieg musi być liczbą całkowitą — same cyfry, bez spacji, "
                   "przecinków ani jednostki (wpisano „") +
               t + QStringLiteral("\").");
    }
    if (*value < 0) {
        return QStringLiteral("Przebieg nie może być ujemny.");
    }
    // Equal mileage is accepted: with 45200 at the handover, 45200 passes and 4530 is reported.
    if (issueMileage && *value < *issueMileage) {
        return QStringLiteral(
                   "Przebieg przy zwrocie (%1 km) jest niższy niż przy wydaniu (%2 km) "
                   "— sprawdź, czy nie brakuje cyfry.")
            .arg(*value)
            .arg(*issueMileage);
    }
    return std::nullopt;
}

std::optional<qint64> mileageToStore(const QString& mileageText, std::optional<qint64> stored)
{
    if (store::trimmed(mileageText).isEmpty()) {
        return std::nullopt;
    }
    const std::optional<qint64> value = readWholeNumber(mileageText);
    // With 45000 stored, "12a" and "-5" keep 45000, while "4530" replaces it.
    if (value && *value >= 0) {
        return value;
    }
    return stored;
}

}  // namespace welmora::protocols
