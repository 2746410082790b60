/*
 * Checks the wizard's text rules without any widget: typed text goes in and a number, a message or
 * a label comes out. The three mileage functions answer different questions about the same text:
 * which number it is, whether it stops the user from going on, and what a save should write while
 * it may still be half typed.
 */
#include "protocols/core/WizardRules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace welmora::protocols;

namespace {

// The start of the message, up to the opening quote. The tests add the offending text and the
// closing part.
const char* kNotWhole =
    "Przebieg musi być liczbą całkowitą — same cyfry, bez spacji, przecinków ani jednostki "
    "(wpisano „";

}  // namespace

TEST(MileageRules, ReadsWholeNumbersTheWayTheFieldIsTyped)
{
    struct Case {
        const char* text;
        // Empty when the text is no whole number. A negative number is still read, which lets
        // mileageProblem() give it a message of its own.
        std::optional<qint64> value;
    };
    // Both ends of the qint64 range are read, and one past the top is refused instead of wrapping
    // round.
    const Case cases[] = {
        {"12500", 12500},
        {"  12500\t", 12500},
        {"+7", 7},
        {"-5", -5},
        {"0", 0},
        {"0x1F", std::nullopt},  // no hexadecimal: "0x1A" is not 26 km
        {"0x1A", std::nullopt},
        {"1e3", std::nullopt},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"12 500", std::nullopt},
        {"12,5", std::nullopt},
        {"12.5", std::nullopt},
        {"12500 km", std::nullopt},
        {"12a", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"١٢", std::nullopt},  // digits of another script are no mileage
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readWholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST(MileageRules, ExplainsWhatStopsDalej)
{
    struct Case {
        const char* text;
        std::optional<qint64> issueMileage;
        const char* problem;  // null: passes
    };
    // The cases below keep pointers into these strings, so the strings must outlive them.
    const std::string notWhole = kNotWhole;
    const std::string spaced = notWhole + "12 500\").";
    const std::string comma = notWhole + "12,5\").";
    const std::string unit = notWhole + "12500 km\").";
    // Blank text passes, so the mileage may be left out. The message quotes the trimmed text, "12
    // 500" for " 12 500 ". A negative number is reported as such even when there is an issue
    // mileage to compare with, and a return may equal that mileage but not fall below it.
    const Case cases[] = {
        {"", std::nullopt, nullptr},
        {"   ", 12500, nullptr},
        {" 12500 ", std::nullopt, nullptr},
        {" 12 500 ", std::nullopt, spaced.c_str()},
        {"12,5", std::nullopt, comma.c_str()},
        {"12500 km", std::nullopt, unit.c_str()},
        {"-5", std::nullopt, "Przebieg nie może być ujemny."},
        {"-5", 0, "Przebieg nie może być ujemny."},
        {"12499", 12500,
         "Przebieg przy zwrocie (12499 km) jest niższy niż przy wydaniu (12500 km) — sprawdź, "
         "czy nie brakuje cyfry."},
        {"12500", 12500, nullptr},
        {"0", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> problem =
            mileageProblem(QString::fromUtf8(c.text), c.issueMileage);
        if (c.problem) {
            EXPECT_EQ(problem, QString::fromUtf8(c.problem)) << c.text;
        } else {
            EXPECT_EQ(problem, std::nullopt) << c.text;
        }
    }
}

TEST(MileageRules, AHalfTypedValueKeepsTheStoredMileage)
{
    struct Case {
        const char* text;
        std::optional<qint64> stored;
        std::optional<qint64> written;
    };
    // Three outcomes: a valid number replaces the stored one, an empty field clears it, and
    // unreadable or negative text keeps what was there, which may be nothing.
    const Case cases[] = {
        {"13000", 12500, 13000},
        {" 0 ", 12500, 0},
        {"", 12500, std::nullopt},
        {"12a", 12500, 12500},
        {"12 5", std::nullopt, std::nullopt},
        {"-5", 12500, 12500},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mileageToStore(QString::fromUtf8(c.text), c.stored), c.written) << c.text;
    }
}

TEST(WizardSteps, LabelsAndHintsFollowTheKind)
{
    using welmora::store::ProtocolKind;
    EXPECT_EQ(wizardStepLabel(ProtocolKind::issue, 0), QStringLiteral("Klient i pojazd"));
    EXPECT_EQ(wizardStepLabel(ProtocolKind::return_, 0), QStringLiteral("Strony"));
    EXPECT_EQ(wizardStepLabel(ProtocolKind::return_, 1), QStringLiteral("Stan przy zwrocie"));
    EXPECT_EQ(wizardStepHint(ProtocolKind::return_, 1), QStringLiteral("Porównaj stan z wydaniem"));
    EXPECT_EQ(wizardStepLabel(ProtocolKind::issue, 3), QStringLiteral("Podpis"));
    // Steps run from 0 to 3, and one past the end gives an empty label. QString() equals any empty
    // string, null or not.
    EXPECT_EQ(wizardStepLabel(ProtocolKind::issue, 4), QString());
}
