#include <gtest/gtest.h>

#include <vector>

#include "core/common/date_time.h"
#include "core/viewer/nearest.h"

namespace velinta {
namespace {

constexpr double kSecond = 1.0 / 86400;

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

struct PointReadoutTest : ::testing::Test {
    const double start = EncodeTime(12, 0, 0);
    std::vector<double> da{start, start + 1 * kSecond, start + 2 * kSecond};
    std::vector<float> po{1.5f, -3.25f, 7};
    std::vector<float> po2{0.52f, 0.11f, -57.13f};
    const TTimeBase dated{};
};

TEST_F(PointReadoutTest, EveryChannelReadsItsOwnSampleUnderItsName) {
    const std::vector<TReadoutChannel> both{{"Uк1 [В]", da, po}, {"Uк2 [мВ]", da, po2}};
    const auto r = PointReadout(both, start + 1.4 * kSecond, dated, ',');
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Time, "Время: 12:00:01");
    EXPECT_EQ(r->Values.Full(), "Uк1: -3,25 В  Uк2: 0,11 мВ");
    // The later channel is the first to go where room is short.
    EXPECT_GT(r->Values.Parts[1].Rank, r->Values.Parts[0].Rank);

    // Channel 2 alone reads channel 2, not channel 1.
    const std::vector<TReadoutChannel> second{{"Uк2 [В]", da, po2}};
    EXPECT_EQ(PointReadout(second, start + 2 * kSecond, dated, ',')->Values.Full(), "Uк2: -57,13 В");
    // Halfway between two samples: the earlier one.
    EXPECT_EQ(PointReadout(second, start + 0.5 * kSecond, dated, '.')->Values.Full(), "Uк2: 0.52 В");
}

TEST_F(PointReadoutTest, ChannelsWithoutSamplesAreLeftOut) {
    // Channel 3 of a record that has none, between two that have.
    const std::vector<TReadoutChannel> three{{"Ur [В]", da, {}}, {"Us [В]", da, po2}, {"I [А]", da, {}}};
    const auto r = PointReadout(three, start, dated, ',');
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Values.Full(), "Us: 0,52 В");
    EXPECT_EQ(r->Time, "Время: 12:00:00");
    EXPECT_FALSE(PointReadout(std::vector<TReadoutChannel>{{"Ur [В]", da, {}}}, start, dated, '.').has_value());
    EXPECT_FALSE(PointReadout({}, start, dated, '.').has_value());
}

TEST_F(PointReadoutTest, TimeFollowsTheRecordsTimeBase) {
    const std::vector<TReadoutChannel> one{{"U [В]", da, po}};
    // Fast samples read to the millisecond; a record without a date counts from its first sample.
    struct Case {
        TTimeBase base;
        double t;
        const char *time;
    } cases[] = {
        {{false, 0, true}, start + 1 * kSecond, "Время: 12:00:01,000"},
        {{true, start, false}, start + 2 * kSecond, "Время: 00:00:02"},
        {{true, start - 1.5, false}, start + 1 * kSecond, "Время: 36:00:01"},
        {{true, start - 2.5, true}, start + 2 * kSecond, "Время: 2 д 12:00:02,000"},
    };
    for (const Case &c : cases) EXPECT_EQ(PointReadout(one, c.t, c.base, ',')->Time, c.time);
}

}  // namespace
}  // namespace velinta
