/*
 * Binds the clock interface to steady_clock for time-outs and to the local wall clock, split into
 * calendar parts, for dates.
 */
#include "core/protocol/clock.h"

#include <ctime>

namespace velinta {

TMonotonicClock::time_point TSystemClock::Now() const { return TMonotonicClock::now(); }

TDateTime TSystemClock::LocalNow() const {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto msec = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    // A leap second (tm_sec 60) is held at 59, and a negative millisecond remainder becomes 0.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                      static_cast<int>(msec < 0 ? 0 : msec));
}

}  // namespace velinta
