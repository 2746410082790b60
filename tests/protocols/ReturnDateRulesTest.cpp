#include "protocols/core/ReturnDateRules.h"
#include "protocols/ui/ReturnDateChooser.h"
#include "views/widgets/TextHelpers.h"

#include <gtest/gtest.h>

using namespace welmora::protocols;
using welmora::store::DateTime;

// These run with TZ=Europe/Warsaw: summer time starts on 29 March 2026 and
// ends on 25 October 2026.
TEST(ReturnDateRules, PresetsCountCalendarDaysAndLandAt18AlsoAcrossClockChanges)
{
    struct Case {
        DateTime now;
        int days;
        DateTime expected;
    };
    const Case cases[] = {
        {DateTime::local(2026, 3, 1, 23, 30), 7, DateTime::local(2026, 3, 8, 18)},
        {DateTime::local(2026, 3, 1, 0, 0), 3, DateTime::local(2026, 3, 4, 18)},
        // 23:30 before the spring change: three 24-hour periods would end on 1 April.
        {DateTime::local(2026, 3, 28, 23, 30), 3, DateTime::local(2026, 3, 31, 18)},
        {DateTime::local(2026, 3, 28, 23, 30), 14, DateTime::local(2026, 4, 11, 18)},
        // Just after midnight before the autumn change: 24-hour periods would stay a day short.
        {DateTime::local(2026, 10, 24, 0, 30), 3, DateTime::local(2026, 10, 27, 18)},
        // A UTC "now" counts by its local date.
        {DateTime::utcTime(2026, 3, 1, 23, 30), 3, DateTime::local(2026, 3, 5, 18)},
        {DateTime::local(2026, 12, 30, 20), 7, DateTime::local(2027, 1, 6, 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        const DateTime date = presetReturnDate(c.now, c.days);
        EXPECT_TRUE(date.isAtSameMomentAs(c.expected)) << date.toString().toStdString();
        EXPECT_EQ(date.toLocal().toQDateTime().time().hour(), 18);
    }
}

TEST(ReturnDateRules, SameDayIgnoresTheTime)
{
    EXPECT_TRUE(
        isSameLocalDay(DateTime::local(2026, 3, 8, 0, 0), DateTime::local(2026, 3, 8, 23, 59)));
    EXPECT_FALSE(
        isSameLocalDay(DateTime::local(2026, 3, 8, 23, 59), DateTime::local(2026, 3, 9, 0, 0)));
    // 23:30 UTC on 7 March is already 8 March in Warsaw.
    EXPECT_TRUE(
        isSameLocalDay(DateTime::utcTime(2026, 3, 7, 23, 30), DateTime::local(2026, 3, 8, 18)));
}

TEST(ReturnDateRules, ThePickerRunsFromTodayToTheSameDateAYearLater)
{
    struct Case {
        DateTime now;
        std::optional<DateTime> expected;
        QDate first;
        QDate last;
        QDate initial;
    };
    const Case cases[] = {
        {DateTime::local(2026, 3, 1, 23, 30), DateTime::local(2026, 3, 8, 18), QDate(2026, 3, 1),
         QDate(2027, 3, 1), QDate(2026, 3, 8)},
        // Without a date it opens three days on.
        {DateTime::local(2026, 3, 1, 23, 30), std::nullopt, QDate(2026, 3, 1), QDate(2027, 3, 1),
         QDate(2026, 3, 4)},
        // 29 February: a year later is 28 February.
        {DateTime::local(2028, 2, 29, 10), std::nullopt, QDate(2028, 2, 29), QDate(2029, 2, 28),
         QDate(2028, 3, 3)},
        // A date already passed opens on today; one beyond the range on its last day.
        {DateTime::local(2026, 6, 10, 9), DateTime::local(2026, 6, 1, 18), QDate(2026, 6, 10),
         QDate(2027, 6, 10), QDate(2026, 6, 10)},
        {DateTime::local(2026, 6, 10, 9), DateTime::local(2030, 1, 1, 18), QDate(2026, 6, 10),
         QDate(2027, 6, 10), QDate(2027, 6, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        const ReturnDatePickerRange range = returnDatePickerRange(c.expected, c.now);
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
        EXPECT_EQ(range.initial, c.initial);
    }
}

TEST(ReturnDateRules, TheDueTextCountsCalendarDaysFromToday)
{
    const DateTime now = DateTime::local(2026, 3, 28, 23, 30);
    const std::vector<std::pair<std::optional<DateTime>, QString>> table{
        {std::nullopt, "Termin nieustalony"},
        {DateTime::local(2026, 3, 28, 0, 5), "Zwrot dzisiaj"},
        {DateTime::local(2026, 3, 29, 18), "Zwrot jutro"},
        {DateTime::local(2026, 3, 30, 18), "Zwrot za 2 dni"},
        {DateTime::local(2026, 3, 27, 18), "Dzień po terminie"},
        {DateTime::local(2026, 3, 26, 18), "2 dni po terminie"},
        {DateTime::local(2026, 4, 28, 18), "Zwrot za 31 dni"},
    };
    for (const auto& [expected, text] : table) {
        EXPECT_EQ(welmora::views::describeReturnDue(expected, now), text);
    }
}

TEST(ReturnDateRules, TheDateIsWrittenOutInPolishWithTheMonthInTheGenitive)
{
    EXPECT_EQ(longPolishDate(DateTime::local(2026, 3, 8, 18)),
              QStringLiteral("niedziela, 8 marca 2026"));
    EXPECT_EQ(longPolishDate(DateTime::local(2026, 7, 1, 18)),
              QStringLiteral("środa, 1 lipca 2026"));
}
