#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velinta {

// Days since 1899-12-30 00:00; the fraction is the time of day.
// 0 means that no date is known.
using TDateTime = double;

inline constexpr double kSecondsPerDay = 86400.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Throw Exception("Invalid argument to date encode") for a date that does
// not exist (years 1..9999).
TDateTime EncodeDate(int year, int month, int day);
// Throw Exception("Invalid argument to time encode") unless
// hour < 24, min < 60, sec < 60, msec < 1000.
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime &out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &out);

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};
// Splits a value into calendar parts, rounding to the nearest millisecond
// the way the time-of-day formatting does.
DateTimeParts DecodeDateTime(TDateTime value);

// Whether a and b, rounded to the millisecond as they are shown, fall on different calendar days.
bool OnDifferentDays(TDateTime a, TDateTime b);

// Formats with the patterns of the user interface: "dd", "mm", "yy", "yyyy",
// "hh", "nn", "ss", "zzz"; every other character is copied.
// Example: FormatDateTime("dd.mm.yy", v) -> "24.12.23".
std::string FormatDateTime(std::string_view pattern, TDateTime value);

}  // namespace velinta
