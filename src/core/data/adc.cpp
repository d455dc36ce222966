#include "core/data/adc.h"

#include <iterator>

#include "core/common/errors.h"

namespace velinta {

namespace detail {
void ADCRangeAssertionFailed() { throw EAssertionFailed("Error"); }
}  // namespace detail

double RangeLimitAsStored(unsigned rangeCode) {
    return static_cast<double>(static_cast<float>(detail::kRangeLimit[rangeCode & 3u]));
}

float IntervalCodeSeconds(unsigned intervalCode) {
    static constexpr float kSeconds[] = {0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 30.0f, 60.0f, 120.0f};
    return intervalCode < std::size(kSeconds) ? kSeconds[intervalCode] : 0.0f;
}

}  // namespace velinta
