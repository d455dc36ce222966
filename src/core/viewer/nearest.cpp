#include "core/viewer/nearest.h"

#include <algorithm>

#include "core/common/date_time.h"
#include "core/common/delphi_format.h"

namespace velinta {

std::int32_t FindClosestIndex(std::span<const double> A, double Value) {
    const std::size_t n = A.size();
    if (n == 0) return -1;
    if (Value <= A[0]) return 0;
    if (Value >= A[n - 1]) return static_cast<std::int32_t>(n - 1);
    std::size_t lo = 0, hi = n - 1;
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

std::optional<TPointReadout> PointReadout(std::span<const double> da, std::span<const float> po, double t,
                                          char decimalSeparator) {
    // Channel 1's series holds one point per sample of po.
    const std::int32_t i = FindClosestIndex(da.first(std::min(da.size(), po.size())), t);
    if (i < 0) return std::nullopt;
    const auto k = static_cast<std::size_t>(i);
    return TPointReadout{"Время: " + FormatDateTime("hh:nn:ss", da[k]), "U: " + FormatFixed2(po[k], decimalSeparator)};
}

}  // namespace velinta
