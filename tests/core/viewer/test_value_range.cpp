/*
 * Tests RangeOf, fed the same values as floats and as doubles. It must report no range for empty
 * or all-NaN input. Otherwise it must give the smallest and largest non-NaN value, with infinities
 * counted as ordinary bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/viewer/value_range.h"

namespace velinta {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The same values as float and double, at every length around the vector lanes, with the bound
// placed in the scalar tail too.
TEST(ValueRange, BoundsLeaveNaNOutAtEveryLength) {
    // Each case gives its input, whether a range is expected and, when one is, the exact bounds;
    // the bounds of invalid cases are placeholders.
    struct Case {
        const char *name;
        std::vector<float> values;
        bool valid;
        double min, max;
    };
    const Case cases[] = {
        {"empty", {}, false, 0, 0},
        {"only NaN", {kNaN, kNaN, kNaN, kNaN, kNaN}, false, 0, 0},
        {"one value", {2.5f}, true, 2.5, 2.5},
        {"NaN first in a lane", {kNaN, 3, -1, 7, kNaN, 4, 0.5f, 2}, true, -1, 7},
        {"bound in the tail", {1, 2, 3, 4, 5, 6, 7, 8, -9}, true, -9, 8},
        {"max in the tail", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 42}, true, 1, 42},
        {"infinities",
         {kInf, 1, -kInf, kNaN, 3},
         true,
         -std::numeric_limits<double>::infinity(),
         std::numeric_limits<double>::infinity()},
        {"all plus infinity",
         {kInf, kInf, kInf},
         true,
         std::numeric_limits<double>::infinity(),
         std::numeric_limits<double>::infinity()},
        {"a lane of NaN only", {kNaN, 5, 6, 7, kNaN, 8, 9, 10, kNaN}, true, 5, 10},
    };
    for (const Case &c : cases) {
        const TValueRange f = RangeOf(std::span<const float>(c.values));
        // Widening a float to double is exact, so both spans must produce identical bounds and one
        // expectation serves both.
        const std::vector<double> asDouble(c.values.begin(), c.values.end());
        const TValueRange d = RangeOf(std::span<const double>(asDouble));
        for (const TValueRange &r : {f, d}) {
            EXPECT_EQ(r.Valid, c.valid) << c.name;
            // Min and Max of an invalid range are left unchecked, so they carry no promised value.
            if (!c.valid) continue;
            EXPECT_EQ(r.Min, c.min) << c.name;
            EXPECT_EQ(r.Max, c.max) << c.name;
        }
    }
}

}  // namespace
}  // namespace velinta
