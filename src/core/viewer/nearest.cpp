/*
 * Finds, by binary search, the sample nearest a time in each shown channel and builds the point
 * read-out from those samples. Each channel with samples adds a "name: value unit" part ranked by
 * its position, so FitReadout drops the later channels first.
 */
#include "core/viewer/nearest.h"

#include <algorithm>

namespace velinta {

std::int32_t FindClosestIndex(TTimes A, double Value) {
    const std::size_t n = A.size();
    if (n == 0) return -1;
    if (Value <= A[0]) return 0;
    if (Value >= A[n - 1]) return static_cast<std::int32_t>(n - 1);
    std::size_t lo = 0, hi = n - 1;
    // Invariant: A[lo] < Value <= A[hi]. The loop ends on two neighbours, e.g. A = {0, 10, 20} and
    // Value 12 end with lo 1, hi 2, and 12 - 10 <= 20 - 12 picks index 1.
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (A[mid] < Value) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return static_cast<std::int32_t>(Value - A[lo] <= A[hi] - Value ? lo : hi);
}

std::optional<TPointReadout> PointReadout(std::span<const TReadoutChannel> channels, double t, const TTimeBase &base,
                                          char decimalSeparator) {
    TPointReadout r;
    r.Values.Separator = kPointReadoutSeparator;
    for (const TReadoutChannel &c : channels) {
        // A series holds one point per sample that has both a time and a value.
        const TTimes times = c.XValues.first(std::min(c.XValues.size(), c.YValues.size()));
        const std::int32_t i = FindClosestIndex(times, t);
        if (i < 0) continue;
        const auto k = static_cast<std::size_t>(i);
        // Only the first channel that yields a sample sets the time.
        if (r.Values.Parts.empty()) r.Time = "Время: " + ReadoutTimeText(times[k], base, decimalSeparator);
        r.Values.Parts.push_back(
            {ChannelShortName(c.Name) + ": " + ChannelValueText(c.YValues[k], c.Name, decimalSeparator),
             static_cast<int>(r.Values.Parts.size())});
    }
    if (r.Values.Parts.empty()) return std::nullopt;
    return r;
}

}  // namespace velinta
