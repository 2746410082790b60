/*
 * Works on local calendar days: each time is first reduced to its local date, days are counted
 * from there, and returnDateOn puts the fixed hour back.
 */
#include "protocols/core/ReturnDateRules.h"

#include <algorithm>

namespace welmora::protocols {

namespace {

QDate localDate(const store::DateTime& value)
{
    return value.toLocal().toQDateTime().date();
}

}  // namespace

store::DateTime returnDateOn(QDate date)
{
    return store::DateTime::local(date.year(), date.month(), date.day(), kReturnHour);
}

store::DateTime presetReturnDate(const store::DateTime& now, int days)
{
    return returnDateOn(localDate(now).addDays(days));
}

bool isSameLocalDay(const store::DateTime& a, const store::DateTime& b)
{
    return localDate(a) == localDate(b);
}

ReturnDatePickerRange returnDatePickerRange(const std::optional<store::DateTime>& expected,
                                            const store::DateTime& now)
{
    ReturnDatePickerRange range;
    range.first = localDate(now);
    range.last = range.first.addYears(1);
    const QDate wanted = expected ? localDate(*expected) : localDate(presetReturnDate(now, 3));
    // With today 10 May, an expected return of 2 May opens on 10 May. std::clamp needs its bounds
    // in order, which holds because last is set a year after first.
    range.initial = std::clamp(wanted, range.first, range.last);
    return range;
}

}  // namespace welmora::protocols
