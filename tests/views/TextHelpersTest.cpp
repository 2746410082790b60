/*
 * Checks the text helpers of the views: plural forms, web addresses, initials, day counts, return
 * dates and audit lines. Most tests run a table of cases through one helper and print the failing
 * case's input or name. Expected texts with Polish letters are stored as UTF-8 and go through
 * QString::fromUtf8 before they are compared.
 */
#include "store/records/Companions.h"
#include "support/RecordFactory.h"
#include "views/widgets/TextHelpers.h"

#include <gtest/gtest.h>

using namespace welmora::views;

TEST(PolishPlural, ChoosesTheFormByTheLastDigits)
{
    struct Case {
        qint64 count;
        const char* expected;
    };
    // The singular is for exactly 1, so 101 and 1001 take the third form. Last digits 2 to 4 take
    // the second form, as in 22 and 104, unless the last two digits are 12 to 14, as in 112. A
    // negative count goes by its size. The smallest qint64 has no positive counterpart, so plainly
    // negating it would overflow; it ends in 08 and takes the third form.
    const Case cases[] = {
        {0, "zdjęć"},     {1, "zdjęcie"},
        {2, "zdjęcia"},   {4, "zdjęcia"},
        {5, "zdjęć"},     {11, "zdjęć"},
        {12, "zdjęć"},    {14, "zdjęć"},
        {21, "zdjęć"},    {22, "zdjęcia"},
        {104, "zdjęcia"}, {112, "zdjęć"},
        {101, "zdjęć"},   {1001, "zdjęć"},
        {-2, "zdjęcia"},  {std::numeric_limits<qint64>::min(), "zdjęć"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(polishPlural(c.count, "zdjęcie", "zdjęcia", "zdjęć"),
                  QString::fromUtf8(c.expected))
            << "count " << c.count;
    }
}

TEST(TryParseUri, AcceptsWebAddressesWithOrWithoutScheme)
{
    struct Case {
        const char* text;
        const char* host;
        const char* scheme;
    };
    // Text without a scheme gets https. In "firma.pl:8080/kontakt" and "localhost:8080" the part
    // before the colon is a host and must not be taken for a scheme. Outer spaces are dropped,
    // scheme and host come back in lower case, and a mailto address is accepted although it has no
    // host.
    const Case cases[] = {
        {"www.firma.pl", "www.firma.pl", "https"},
        {"https://firma.pl/x", "firma.pl", "https"},
        {"  http://firma.pl  ", "firma.pl", "http"},
        {"firma.pl:8080/kontakt", "firma.pl", "https"},
        {"localhost:8080", "localhost", "https"},
        {"HTTPS://Firma.PL", "firma.pl", "https"},
        {"mailto:biuro@firma.pl", "", "mailto"},
        {"https://zażółć.pl/cennik", "zażółć.pl", "https"},
    };
    for (const Case& c : cases) {
        const auto url = tryParseUri(QString::fromUtf8(c.text));
        // The loop must stop here on an empty result, because the next lines dereference it.
        ASSERT_TRUE(url.has_value()) << c.text;
        EXPECT_EQ(url->scheme(), QString::fromUtf8(c.scheme)) << c.text;
        EXPECT_EQ(url->host(), QString::fromUtf8(c.host)) << c.text;
    }
}

TEST(TryParseUri, RefusesMalformedText)
{
    // Several of these are nearly valid: %zz is not a hexadecimal escape, the bracket of the IPv6
    // host is never closed, and port 99999 is above 65535. A line break inside the text is refused
    // too, unlike spaces around it.
    const char* const junk[] = {
        "",
        "   ",
        "ala ma kota",
        "https://exa mple.pl",
        "https://firma.pl/%zz",
        "http://[::1",
        "https://firma.pl:99999",
        "https://fir<ma>.pl",
        "www.firma.pl\n/x",
        "://firma.pl",
    };
    for (const char* text : junk) {
        EXPECT_FALSE(tryParseUri(QString::fromUtf8(text)).has_value()) << text;
    }
}

TEST(Initials, TakeFirstAndLastWord)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // Middle words are skipped, so "jan maria kowalski" gives JK, and a single word gives one
    // letter. Tabs and the no-break space separate words as well. A blank name gives "?" and not
    // an empty string.
    const Case cases[] = {
        {"", "?"},
        {"   \t ", "?"},
        {"anna", "A"},
        {"  jan   maria\tkowalski  ", "JK"},
        {"żaneta óla", "ŻÓ"},
        {"Anna\u00A0Nowak", "AN"},
        {"Łukasz", "Ł"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(initialsOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(FormatDayCount, OnlyOneTakesTheSingular)
{
    EXPECT_EQ(formatDayCount(1), QStringLiteral("1 dzień"));
    // The form is "dni" for 22 as well as for 21, so the last digits play no part here, unlike in
    // polishPlural.
    for (qint64 n : {0, 2, 4, 21, 22}) {
        EXPECT_EQ(formatDayCount(n), QString::number(n) + QStringLiteral(" dni")) << n;
    }
}

// Local times in Warsaw; the clocks go forward on 29 March 2026.
TEST(ReturnDue, CountsCalendarDaysAlsoAcrossAClockChange)
{
    using welmora::store::DateTime;
    using welmora::store::ReturnDue;
    struct Case {
        const char* what;
        DateTime now;
        std::optional<DateTime> expected;
        ReturnDue due;
        const char* text;
    };
    const DateTime now = DateTime::local(2026, 3, 14, 12, 0);
    // The state and the text are judged differently. A return due today at 8:00 is overdue at noon
    // but still reads "Zwrot dzisiaj". The text counts dates, not hours: midnight of 16 March is
    // only 36 hours after noon of the 14th, yet it is two days away. In the autumn case about 26
    // hours have passed, and the text still says two days.
    const Case cases[] = {
        {"no date", now, std::nullopt, ReturnDue::unset, "Termin nieustalony"},
        {"earlier today", now, DateTime::local(2026, 3, 14, 8, 0), ReturnDue::overdue,
         "Zwrot dzisiaj"},
        {"later today", now, DateTime::local(2026, 3, 14, 18, 0), ReturnDue::soon, "Zwrot dzisiaj"},
        {"tomorrow", now, DateTime::local(2026, 3, 15, 18, 0), ReturnDue::soon, "Zwrot jutro"},
        {"day after tomorrow", now, DateTime::local(2026, 3, 16, 0, 0), ReturnDue::ok,
         "Zwrot za 2 dni"},
        {"yesterday", now, DateTime::local(2026, 3, 13, 23, 59), ReturnDue::overdue,
         "Dzień po terminie"},
        {"five days ago", now, DateTime::local(2026, 3, 9, 18, 0), ReturnDue::overdue,
         "5 dni po terminie"},
        // 23 hours of wall clock from midnight to midnight, still one day.
        {"tomorrow across the change", DateTime::local(2026, 3, 28, 23, 30),
         DateTime::local(2026, 3, 29, 0, 10), ReturnDue::soon, "Zwrot jutro"},
        {"two days across the change", DateTime::local(2026, 3, 28, 0, 30),
         DateTime::local(2026, 3, 30, 0, 10), ReturnDue::ok, "Zwrot za 2 dni"},
        {"behind across the autumn change", DateTime::local(2026, 10, 26, 0, 30),
         DateTime::local(2026, 10, 24, 23, 0), ReturnDue::overdue, "2 dni po terminie"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(returnDueOf(c.expected, c.now), c.due) << c.what;
        EXPECT_EQ(describeReturnDue(c.expected, c.now), QString::fromUtf8(c.text)) << c.what;
    }
}

TEST(AuditEventLine, TheLabelAndTheDetailsWhenThereAreAny)
{
    using welmora::store::AuditAction;
    using welmora::store::AuditEventsCompanion;
    const auto at = welmora::store::DateTime::utcTime(2026, 3, 2, 9, 0, 0);
    struct Case {
        AuditAction action;
        std::optional<QString> details;
        const char* line;
    };
    // Missing details and an empty string both leave the label alone, with no dash after it.
    const Case cases[] = {
        {AuditAction::amended, QStringLiteral("pomyłka w przebiegu"),
         "Dodano korektę — pomyłka w przebiegu"},
        {AuditAction::finalized, std::nullopt, "Zamknięto protokół"},
        {AuditAction::exported, QString(), "Wygenerowano PDF"},
        // Details of spaces are details: shown as they are.
        {AuditAction::updated, QStringLiteral(" "), "Zmieniono —  "},
    };
    for (const Case& c : cases) {
        auto values = AuditEventsCompanion()
                          .setId(QStringLiteral("e1"))
                          .setEntityType(QStringLiteral("Protocol"))
                          .setEntityId(QStringLiteral("p1"))
                          .setAction(c.action)
                          .setTimestamp(at);
        // Without details the setter is not called, so the record is built with the field unset;
        // the empty string of the exported case is set.
        if (c.details) {
            values.setDetails(*c.details);
        }
        EXPECT_EQ(auditEventLine(welmora::test::recordOf<welmora::store::AuditEvent>(values)),
                  QString::fromUtf8(c.line));
    }
}
