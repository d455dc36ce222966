/*
 * Out-of-line helpers for the converter tables: the assertion thrower, the range limit as a float
 * stores it, and the interval code lookup.
 */
#include "core/data/adc.h"

#include "core/common/errors.h"

namespace velinta {

namespace detail {
void ADCRangeAssertionFailed() { throw EAssertionFailed("Error"); }
}  // namespace detail

double RangeLimitAsStored(unsigned rangeCode) {
    // Only the low two bits are used, so every code maps to one of the four ranges.
    return static_cast<double>(static_cast<float>(detail::kRangeLimit[rangeCode & 3u]));
}

float IntervalCodeSeconds(unsigned intervalCode) {
    for (const TADCPeriodEntry &e : kADCPeriods) {
        if (static_cast<unsigned>(e.Period) == intervalCode) return e.Seconds;
    }
    return 0.0f;
}

}  // namespace velinta
