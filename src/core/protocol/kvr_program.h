#pragma once

#include <cstdint>

#include "core/common/date_time.h"
#include "core/data/adc.h"

namespace velinta {

// A measurement program for the KVR logger as the user chooses it (the program dialog, the
// command line's options); the engine writes it as one program frame.
struct TKVRProgramChoice {
    TDateTime StartDate = 0;  // ignored for a manual start
    bool StartManual = true;
    TADCRange Range = TADCRange::arAuto;
    TADCPeriod Period = TADCPeriod::apContinuous;
    std::int32_t ChannelsCount = 1;

    bool operator==(const TKVRProgramChoice &) const = default;
};

}  // namespace velinta
