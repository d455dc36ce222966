#pragma once

#include "core/protocol/kvr_engine.h"

namespace velinta::kvr {

// The computer's clocks: steady_clock for time-outs, local wall time for the calendar.
class TSystemKVRClock final : public IKVRClock {
public:
    TMonotonicClock::time_point Now() const override;
    TDateTime LocalNow() const override;
};

}  // namespace velinta::kvr
