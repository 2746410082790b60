#pragma once

#include "store/records/DateTime.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

// The agreed return date of a handover: the preset choices, the date picker's
// range and the hour every chosen date carries.
namespace welmora::protocols {

struct ReturnDatePreset {
    int days;
    const char* label;  // UTF-8
};

inline constexpr std::array<ReturnDatePreset, 3> kReturnDatePresets{{
    {3, "Za 3 dni"},
    {7, "Za tydzień"},
    {14, "Za 2 tygodnie"},
}};

// A chosen return date always carries this local hour.
inline constexpr int kReturnHour = 18;

// The local date `date` at 18:00.
store::DateTime returnDateOn(QDate date);
// The date of a preset: `days` calendar days after the local date of `now`, at
// 18:00. Counted on the calendar, not in 24-hour periods, so a clock change
// in between never moves it to another day.
store::DateTime presetReturnDate(const store::DateTime& now, int days);
// Whether both fall on the same local calendar day (the time is not compared).
bool isSameLocalDay(const store::DateTime& a, const store::DateTime& b);

// What the date picker offers: from today to the same date a year later (29
// February goes to 28 February), opening on the expected return, or three
// days from now without one; a date before today opens on today.
struct ReturnDatePickerRange {
    QDate first;
    QDate last;
    QDate initial;
};
ReturnDatePickerRange returnDatePickerRange(const std::optional<store::DateTime>& expected,
                                            const store::DateTime& now);

}  // namespace welmora::protocols
