/*
 * Converts between calendar dates and times and TDateTime, a count of days from 1899-12-30 whose
 * fraction is the time of day. The Try functions check the ranges and compute; the Encode
 * functions call them and throw on failure. DecodeDateTime rounds to whole milliseconds and splits
 * the value back into parts, and FormatDateTime and OnDifferentDays both build on that rounding.
 */
#include "core/common/date_time.h"

#include <cmath>

#include "core/common/errors.h"

namespace velinta {
namespace {

// Days per month, with row 1 for leap years. DaysInMonth picks the row by IsLeapYear and indexes
// it with month - 1, so month must be 1..12.
constexpr int kMonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};
// Day number of 1899-12-30 when 0001-01-01 is day 1.
constexpr int kDateDelta = 693594;
constexpr std::int64_t kMsecPerDay = 86400000;

// Pads with zeros on the left up to width and never truncates: 7 at width 2 gives "07", and 12345
// at width 4 keeps all five digits.
void AppendPadded(std::string &out, int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    }
    out += digits;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) { return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1]; }

// Counts days with 0001-01-01 as day 1, adding the earlier months and the leap days of earlier
// years, then subtracts kDateDelta. For 2000-01-01 that is 1 + 1999*365 + 499 - 19 + 4 = 730120,
// minus 693594, which gives 36526.
bool TryEncodeDate(int year, int month, int day, TDateTime &out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return false;
    }
    int days = day;
    for (int m = 1; m < month; ++m) {
        days += DaysInMonth(year, m);
    }
    const int y = year - 1;
    days += y * 365 + y / 4 - y / 100 + y / 400;
    out = static_cast<double>(days - kDateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result)) {
        throw Exception("Invalid argument to date encode");
    }
    return result;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &out) {
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000) {
        return false;
    }
    // Milliseconds of the day divided by milliseconds per day: 12:00:00.000 gives 43200000 /
    // 86400000 = 0.5.
    out = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / static_cast<double>(kMsecPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime result = 0;
    if (!TryEncodeTime(hour, min, sec, msec, result)) {
        throw Exception("Invalid argument to time encode");
    }
    return result;
}

DateTimeParts DecodeDateTime(TDateTime value) {
    DateTimeParts parts;
    // NaN and infinities return the default parts, 1899-12-30 00:00:00.000.
    if (!std::isfinite(value)) {
        return parts;
    }
    // Round to whole milliseconds first, so 23:59:59.9996 becomes the next day.
    const auto totalMs = static_cast<std::int64_t>(std::llround(value * static_cast<double>(kMsecPerDay)));
    // Integer division truncates toward zero, so -0.25 gives day 0 and -21600000 ms, which is
    // shown as 1899-12-30 06:00.
    std::int64_t dayNumber = totalMs / kMsecPerDay;
    std::int64_t msOfDay = totalMs % kMsecPerDay;
    if (msOfDay < 0) {
        // Before 1899-12-30 the time of day still counts forward within its day.
        msOfDay = -msOfDay;
    }
    parts.hour = static_cast<int>(msOfDay / 3600000);
    parts.minute = static_cast<int>(msOfDay / 60000 % 60);
    parts.second = static_cast<int>(msOfDay / 1000 % 60);
    parts.msec = static_cast<int>(msOfDay % 1000);

    std::int64_t d = dayNumber + kDateDelta - 1;  // days since 0001-01-01, 0-based
    // For days before 0001-01-01 only the time is filled in, and the date keeps its default.
    if (d < 0) {
        return parts;
    }
    // Civil-from-days over 400-year cycles.
    int year = 1;
    const std::int64_t d400 = d / 146097;
    d %= 146097;
    year += static_cast<int>(d400 * 400);
    std::int64_t d100 = d / 36524;
    // The last day of a 400-year cycle (d = 146096) would give 4 centuries. Clamping to 3 leaves d
    // at 36524, which the four-year and one-year steps then place on 31 December of the leap year.
    if (d100 == 4) d100 = 3;
    d -= d100 * 36524;
    year += static_cast<int>(d100 * 100);
    const std::int64_t d4 = d / 1461;
    d %= 1461;
    year += static_cast<int>(d4 * 4);
    std::int64_t d1 = d / 365;
    // The same clamp for the last day of a four-year run, which is 31 December of its leap year.
    if (d1 == 4) d1 = 3;
    d -= d1 * 365;
    year += static_cast<int>(d1);
    int month = 1;
    while (d >= DaysInMonth(year, month)) {
        d -= DaysInMonth(year, month);
        ++month;
    }
    parts.year = year;
    parts.month = month;
    parts.day = static_cast<int>(d) + 1;
    return parts;
}

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    std::string out;
    std::size_t i = 0;
    auto starts = [&](std::string_view token) { return pattern.substr(i, token.size()) == token; };
    while (i < pattern.size()) {
        // Longer tokens are tried first, so "yyyy" is not read as two "yy". "mm" always means the
        // month, and minutes are "nn".
        if (starts("yyyy")) {
            AppendPadded(out, p.year, 4);
            i += 4;
        } else if (starts("yy")) {
            AppendPadded(out, p.year % 100, 2);
            i += 2;
        } else if (starts("mm")) {
            AppendPadded(out, p.month, 2);
            i += 2;
        } else if (starts("dd")) {
            AppendPadded(out, p.day, 2);
            i += 2;
        } else if (starts("hh")) {
            AppendPadded(out, p.hour, 2);
            i += 2;
        } else if (starts("nn")) {
            AppendPadded(out, p.minute, 2);
            i += 2;
        } else if (starts("ss")) {
            AppendPadded(out, p.second, 2);
            i += 2;
        } else if (starts("zzz")) {
            AppendPadded(out, p.msec, 3);
            i += 3;
        } else {
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

// Each time is rounded to whole milliseconds before its day is taken, as DecodeDateTime does, so a
// time half a millisecond or less before midnight already counts as the next day.
bool OnDifferentDays(TDateTime a, TDateTime b) {
    constexpr double kMsPerDay = 86400000.0;
    const auto day = [](TDateTime t) { return std::floor(std::round(t * kMsPerDay) / kMsPerDay); };
    return day(a) != day(b);
}

}  // namespace velinta
