#include "core/common/time_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/common/cpu_clones.h"

namespace velinta {

TTimes TTimes::Rule(TDateTime start, double periodSeconds, std::size_t count, std::size_t first) {
    TTimes t;
    t.FRule = true;
    t.FCount = count;
    t.FStart = start;
    t.FPeriod = periodSeconds;
    t.FFirst = first;
    return t;
}

bool TTimes::IsOrderedRule() const { return FRule && std::isfinite(FStart) && std::isfinite(FPeriod) && FPeriod >= 0; }

// Cloned for wider vector units, where the division per stamp costs least. The index within the
// block is a 32-bit integer because that converts to double in vector lanes; base + k is exact in
// double, as the index itself is, so the stamps are those of operator[].
VELINTA_AVX2_CLONES void TTimes::FillRule(std::size_t first, std::size_t count, double *out) const {
    const auto base = static_cast<double>(FFirst + first);
    const auto n = static_cast<std::int32_t>(count);
    for (std::int32_t k = 0; k < n; ++k) {
        out[k] = FStart + (base + static_cast<double>(k)) * FPeriod / kSecondsPerDay;
    }
}

TTimes TTimes::subspan(std::size_t first, std::size_t count) const {
    TTimes t = *this;
    t.FCount = count;
    if (FRule) {
        t.FFirst = FFirst + first;
    } else {
        t.FStored = FStored + first;
    }
    return t;
}

// The partition point of `before` (true for a leading run of indices). A rule guesses it from the
// period and only checks the guess against its neighbour; a wrong guess (a period of zero, NaN
// stamps, stamps rounded together) falls back to the search.
template <class Before>
std::size_t TTimes::Partition(double t, Before before) const {
    if (FRule && FPeriod > 0 && std::isfinite(t)) {
        const double position = (t - (*this)[0]) * kSecondsPerDay / FPeriod;
        if (position >= -1.0 && position <= static_cast<double>(FCount) + 1.0) {
            const auto guess = static_cast<std::size_t>(std::max(0.0, std::ceil(position)));
            for (std::size_t k = guess > 0 ? guess - 1 : 0; k <= std::min(guess + 1, FCount); ++k) {
                const bool left = k == 0 || before((*this)[k - 1]);
                const bool right = k == FCount || !before((*this)[k]);
                if (left && right) return k;
            }
        }
    }
    if (!FRule) {
        const double *const found = std::partition_point(FStored, FStored + FCount, before);
        return static_cast<std::size_t>(found - FStored);
    }
    const const_iterator found = std::partition_point(begin(), end(), before);
    return static_cast<std::size_t>(found - begin());
}

std::size_t TTimes::LowerBound(double t) const {
    return Partition(t, [t](double v) { return v < t; });
}

std::size_t TTimes::UpperBound(double t) const {
    return Partition(t, [t](double v) { return !(t < v); });
}

TTimeAxis TTimeAxis::Regular(TDateTime start, double periodSeconds, std::size_t count) {
    TTimeAxis a;
    a.FRule = true;
    a.FStart = start;
    a.FPeriod = periodSeconds;
    a.FCount = count;
    return a;
}

TTimes TTimeAxis::View() const {
    if (FRule) return TTimes::Rule(FStart, FPeriod, FCount);
    return TTimes(std::span<const double>(FStored));
}

void TTimeAxis::push_back(double t) {
    if (FRule) {
        const TTimes rule = View();
        TTimeVector stored(FCount);
        for (std::size_t i = 0; i < FCount; ++i) stored[i] = rule[i];
        FStored = std::move(stored);
        FRule = false;
    }
    FStored.push_back(t);
}

void TTimeAxis::clear() { *this = TTimeAxis(); }

}  // namespace velinta
