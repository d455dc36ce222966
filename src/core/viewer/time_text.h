#pragma once

// How the viewer writes a record's moments: a dated record as clock times
// (its days when they matter), a record without a date (UVK) as the time
// elapsed since its first sample, since its time stamps then count from an
// arbitrary zero that a calendar would turn into days of 1899.

#include <cstdint>
#include <span>
#include <string>

#include "core/common/date_time.h"
#include "core/common/time_axis.h"

namespace velinta {

struct TTimeBase {
    bool Elapsed = false;       // no date: times count from Origin
    double Origin = 0;          // the first sample's time stamp, days
    bool Milliseconds = false;  // the samples fall between whole seconds: a period under a second, or not whole seconds
    bool operator==(const TTimeBase &) const = default;
};

// The smallest step between neighbouring time stamps, seconds; 0 with fewer
// than two distinct stamps.
double SamplePeriodSeconds(TTimes da);

// The time base of a record with start `date` (0: none) and time stamps `da`.
TTimeBase TimeBaseOf(TDateTime date, TTimes da);

// Elapsed times below this many days read in hours ("47:30:00"), from it on
// with their days ("2 д 03:00:00").
inline constexpr int kElapsedDaysFrom = 2;

// A length of time, `ms` milliseconds, as "hh:nn:ss" (hours run on past a day) or, withDays, as
// "2 д 03:00:00" (also "0 д 12:00:00"); "hh:nn" without the seconds; "-" before a negative one.
std::string ElapsedText(std::int64_t ms, bool withDays, bool withSeconds);

// One moment read out: dated "hh:nn:ss" ("dd.mm hh:nn:ss" withDay), elapsed
// "hh:nn:ss" or "2 д 03:00:00"; ",zzz" with the decimal separator when the
// base has milliseconds.
std::string ReadoutTimeText(double t, const TTimeBase &base, char decimalSeparator, bool withDay = false);

// A length of a day or more as "3 д 04:05:06" (the sign kept); shorter ones
// give an empty text, the seconds say enough.
std::string DaysText(double seconds);

}  // namespace velinta
