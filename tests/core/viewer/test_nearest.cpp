#include <gtest/gtest.h>

#include <vector>

#include "core/common/date_time.h"
#include "core/viewer/nearest.h"

namespace velinta {
namespace {

TEST(FindClosestIndex, TiesAndEnds) {
    const std::vector<double> a{10, 20, 30, 40};
    struct Case {
        double value;
        int index;
    } cases[] = {
        {-1e9, 0}, {10, 0}, {14.9, 0}, {15, 0},  // halfway: the earlier sample
        {15.1, 1}, {20, 1}, {34, 2},   {35, 2}, {36, 3}, {40, 3}, {1e9, 3},
    };
    for (const Case &c : cases) EXPECT_EQ(FindClosestIndex(a, c.value), c.index) << c.value;

    EXPECT_EQ(FindClosestIndex({}, 5), -1);
    const std::vector<double> one{7};
    EXPECT_EQ(FindClosestIndex(one, 0), 0);
    EXPECT_EQ(FindClosestIndex(one, 99), 0);
}

TEST(PointReadout, TimeAndValueOfTheNearestChannelOneSample) {
    const double start = EncodeTime(12, 0, 0);
    const std::vector<double> da{start, start + 1.0 / 86400, start + 2.0 / 86400};
    const std::vector<float> po{1.5f, -3.25f, 7};

    const auto r = PointReadout(da, po, start + 1.4 / 86400, ',');
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Time, "Время: 12:00:01");
    EXPECT_EQ(r->Value, "U: -3,25");

    // Halfway between two samples: the earlier one.
    EXPECT_EQ(PointReadout(da, po, start + 0.5 / 86400, '.')->Value, "U: 1.50");
    // Without samples nothing is read out.
    EXPECT_FALSE(PointReadout(da, {}, start, '.').has_value());
}

}  // namespace
}  // namespace velinta
