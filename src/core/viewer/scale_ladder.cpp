#include "core/viewer/scale_ladder.h"

#include <array>
#include <cmath>
#include <limits>

namespace velinta {

namespace {

using TPattern = std::array<double, 3>;
constexpr TPattern kOneTwoFive = {1, 2, 5};
constexpr TPattern kOneTwoAndHalfFive = {1, 2.5, 5};
// Mantissas are compared with room for the 32-bit rounding of the ladder's values.
constexpr double kMantissaTolerance = 1e-4;

double Mantissa(double v) { return v / std::pow(10.0, std::floor(std::log10(v))); }

TPattern PatternOf(const TScaleLadder &ladder) {
    for (const float v : ladder) {
        if (v > 0 && std::fabs(Mantissa(v) - 2.5) < kMantissaTolerance) return kOneTwoAndHalfFive;
    }
    return kOneTwoFive;
}

// The first value of the pattern above `last`, as the 32-bit float a ladder holds.
float NextRung(const TPattern &pattern, double last) {
    const double decade = std::floor(std::log10(last));
    for (double d = decade;; d += 1) {
        for (const double m : pattern) {
            const auto v = static_cast<float>(m * std::pow(10.0, d));
            if (v > last * (1 + kMantissaTolerance)) return v;
        }
    }
}

}  // namespace

TScaleLadder ExtendLadder(const TScaleLadder &ladder, double reach) {
    TScaleLadder out = ladder;
    if (out.empty() || !std::isfinite(reach)) return out;
    const TPattern pattern = PatternOf(out);
    for (int added = 0; added < kMaxAddedRungs && static_cast<double>(out.back()) < reach; ++added) {
        const double last = out.back();
        // A rung of 0 or less has no decade to grow from.
        const float next = last > 0 ? NextRung(pattern, last) : 1.0f;
        if (!std::isfinite(next)) break;
        out.push_back(next);
    }
    return out;
}

int NarrowestRungHolding(const TScaleLadder &ladder, double reach) {
    for (std::size_t i = 0; i < ladder.size(); ++i) {
        if (static_cast<double>(ladder[i]) >= reach) return static_cast<int>(i);
    }
    return static_cast<int>(ladder.size()) - 1;
}

}  // namespace velinta
