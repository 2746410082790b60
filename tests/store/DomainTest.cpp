/*
 * Checks the text rules and id format for records, mostly with tables of inputs. checkMaxLength()
 * hands its value back unchanged or throws a DomainValidationException with a Polish message.
 * trimToNull() and trimmed() remove the same characters and differ in what they return when
 * nothing is left: no value or an empty string. newId() is judged by shape and by the absence of
 * repeats.
 */
#include "store/records/Domain.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace welmora::store;

TEST(Domain, CheckMaxLengthCountsUtf16CodeUnits)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x97");  // one code point, two units
    struct Case {
        std::optional<QString> value;
        int limit;
        bool passes;
    };
    // "żółć" passes a limit of 4 although it takes 8 bytes in UTF-8. "  ab  " has 6 units and
    // fails a limit of 5, although only 2 would remain after trimming.
    const Case cases[] = {
        {std::nullopt, 0, true},
        {QString(), 0, true},
        {QStringLiteral("abc"), 3, true},
        {QStringLiteral("abcd"), 3, false},
        {QStringLiteral("żółć"), 4, true},
        {emoji, 1, false},
        {emoji, 2, true},
        {QStringLiteral("  ab  "), 5, false},  // measured before any trimming
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.value ? *c.value : QStringLiteral("<none>")).toStdString());
        if (c.passes) {
            EXPECT_EQ(checkMaxLength(c.value, QStringLiteral("Notatka"), c.limit), c.value);
        } else {
            EXPECT_THROW(checkMaxLength(c.value, QStringLiteral("Notatka"), c.limit),
                         DomainValidationException);
        }
    }
}

TEST(Domain, TooLongTextIsRefusedWithLabelAndLimit)
{
    try {
        // One character over the limit. The label opens the message, and the limit, not the actual
        // length, is the number shown.
        checkMaxLength(QString(201, QLatin1Char('x')), QStringLiteral("Imię i nazwisko"), 200);
        FAIL() << "expected a refusal";
    } catch (const DomainValidationException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Imię i nazwisko jest za długie (maks. 200 znaków)."));
        EXPECT_EQ(e.toString(), QStringLiteral("DomainValidationException: Imię i nazwisko jest za "
                                               "długie (maks. 200 znaków)."));
    }
}

TEST(Domain, TrimRemovesUnicodeWhiteSpaceAndByteOrderMarks)
{
    struct Case {
        QString input;
        std::optional<QString> expected;
    };
    // U+FEFF is not white space in Unicode, so QString::trimmed() alone would leave it in place.
    // The rows with U+200B and the inner U+00A0 mark where trimming must stop.
    const Case cases[] = {
        {QStringLiteral(" a "), QStringLiteral("a")},
        {QStringLiteral("   \t\n"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("\uFEFFWYD\u00A0"), QStringLiteral("WYD")},
        {QStringLiteral("\u2007\u3000x y\u2029\u0085"), QStringLiteral("x y")},
        {QStringLiteral("\u200Bx"),
         QStringLiteral("\u200Bx")},  // zero width space is not White_Space
        {QStringLiteral("a\u00A0 b"), QStringLiteral("a\u00A0 b")},  // inner blanks stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(trimToNull(c.input), c.expected);
        EXPECT_EQ(trimmed(c.input), c.expected.value_or(QString()));
    }
    // An absent value stays absent, so optional fields can be passed without a check.
    EXPECT_EQ(trimToNull(std::optional<QString>()), std::nullopt);
    EXPECT_EQ(trimToNull(std::optional<QString>(QStringLiteral(" b"))), QStringLiteral("b"));
}

TEST(Domain, NewIdsAreDistinctCanonicalVersion4Uuids)
{
    const QRegularExpression canonical(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = newId();
        // Fatal, so a wrong format stops at the first id instead of reporting up to a thousand
        // failures.
        ASSERT_TRUE(canonical.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // A set drops duplicates, so a single repeated id would leave fewer than 1000.
    EXPECT_EQ(seen.size(), 1000);
}
