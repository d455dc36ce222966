#pragma once

#include <span>

#include "core/common/channel_samples.h"
#include "core/common/time_axis.h"

namespace velinta {

// The smallest and largest value of an array, NaN left out; Valid is false when no value is left.
struct TValueRange {
    double Min = 0;
    double Max = 0;
    bool Valid = false;
};

// One pass over millions of samples on a load, so it runs in vector lanes: a NaN never replaces a
// bound because every comparison with it is false.
TValueRange RangeOf(std::span<const float> values);
TValueRange RangeOf(std::span<const double> values);
// Zeros not stored range from 0 to 0.
TValueRange RangeOf(TSamples values);
// The range of time stamps; an ordered rule's is that of its ends.
TValueRange RangeOf(TTimes times);

}  // namespace velinta
