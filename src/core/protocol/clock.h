#pragma once

#include <chrono>

#include "core/common/date_time.h"

namespace velinta {

using TMonotonicClock = std::chrono::steady_clock;

// Time as both instrument protocols need it. Tests put a fake clock here, so that time-outs of
// seconds pass without sleeping.
class IClock {
public:
    virtual ~IClock() = default;
    // Monotonic time for time-outs: a change of the wall clock must neither end nor extend an exchange.
    virtual TMonotonicClock::time_point Now() const = 0;
    // Local wall time for calendar values: the instrument's clock and the year of a header date.
    virtual TDateTime LocalNow() const = 0;
};

// The computer's clocks: steady_clock for time-outs, local wall time for the calendar.
class TSystemClock final : public IClock {
public:
    TMonotonicClock::time_point Now() const override;
    TDateTime LocalNow() const override;
};

}  // namespace velinta
