#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/analysis/exceedance.h"
#include "core/analysis/exceedance_text.h"
#include "core/common/date_time.h"

namespace velinta {
namespace {

constexpr double kSecond = 1.0 / kSecondsPerDay;
// A start on 15.03.2023 10:00, so that the times carry a realistic day count.
constexpr double kStart = 45000.0 + 10.0 / 24.0;
// Crossing times are compared in seconds from the start: a time stamp of this day count holds
// about a microsecond, and sums of lengths gather that much from each.
constexpr double kTimeTolerance = 2e-6;

// Samples at the given seconds (one a second when none are given), from kStart.
struct Signal {
    std::vector<float> values;
    std::vector<double> times;

    explicit Signal(std::vector<float> v, std::vector<double> seconds = {}) : values(std::move(v)) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double s = seconds.empty() ? static_cast<double>(i) : seconds[i];
            times.push_back(kStart + s * kSecond);
        }
    }
};

// An excursion as the cases write it: seconds from the start and the extreme.
struct Expected {
    double start;
    double end;
    float extreme;
};

void ExpectExcursions(const TSideExcursions &side, const std::vector<Expected> &expected, const std::string &what) {
    ASSERT_EQ(side.Count(), expected.size()) << what;
    double total = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TExcursion &e = side.Excursions[i];
        EXPECT_NEAR((e.Start - kStart) * kSecondsPerDay, expected[i].start, kTimeTolerance) << what << " #" << i;
        EXPECT_NEAR((e.End - kStart) * kSecondsPerDay, expected[i].end, kTimeTolerance) << what << " #" << i;
        EXPECT_EQ(e.Extreme, expected[i].extreme) << what << " #" << i;
        total += expected[i].end - expected[i].start;
    }
    EXPECT_NEAR(side.Seconds, total, kTimeTolerance * static_cast<double>(expected.size() + 1)) << what;
}

TEST(Exceedance, CrossingsOfShortSignalsAgainstHandComputedOnes) {
    struct Case {
        const char *name;
        std::vector<float> values;
        std::vector<double> seconds;  // empty: one sample a second
        double level;
        std::vector<Expected> above;
        std::vector<Expected> below;
    };
    const Case cases[] = {
        // 0, 10, 0, 10, 0: the lines cross 5 halfway, 2.5 a quarter of the way up.
        {"triangle at its middle",
         {0, 10, 0, 10, 0},
         {},
         5,
         {{0.5, 1.5, 10}, {2.5, 3.5, 10}},
         {{0, 0.5, 0}, {1.5, 2.5, 0}, {3.5, 4, 0}}},
        {"triangle low",
         {0, 10, 0, 10, 0},
         {},
         2.5,
         {{0.25, 1.75, 10}, {2.25, 3.75, 10}},
         {{0, 0.25, 0}, {1.75, 2.25, 0}, {3.75, 4, 0}}},
        {"triangle high, between the samples' extremes",
         {0, 8, -4, 8, 0},
         {},
         6,
         {{0.75, 1 + 2.0 / 12, 8}, {2 + 10.0 / 12, 3.25, 8}},
         {{0, 0.75, 0}, {1 + 2.0 / 12, 2 + 10.0 / 12, -4}, {3.25, 4, 0}}},
        {"record starting and ending above", {10, 0, 10}, {}, 5, {{0, 0.5, 10}, {1.5, 2, 10}}, {{0.5, 1.5, 0}}},
        {"no crossing: above throughout", {7, 9, 8}, {}, 5, {{0, 2, 9}}, {}},
        {"no crossing: below throughout", {-7, -9, -8}, {}, 5, {}, {{0, 2, -9}}},
        // A sample exactly at the level ends the excursion there; the next one starts there.
        {"touching the level from below", {0, 5, 0, 5, 0}, {}, 5, {}, {{0, 1, 0}, {1, 3, 0}, {3, 4, 0}}},
        {"touching the level from above", {6, 5, 7}, {}, 5, {{0, 1, 6}, {1, 2, 7}}, {}},
        {"flat at the level", {5, 5, 5}, {}, 5, {}, {}},
        {"leaving a flat stretch at the level", {5, 5, 9, 5, 1}, {}, 5, {{1, 3, 9}}, {{3, 4, 1}}},
        // The level is compared as the samples are stored: 0.1 is the float 0.1.
        {"level typed as the samples' value", {0, 0.1f, 0.1f, 0}, {}, 0.1, {}, {{0, 1, 0}, {2, 3, 0}}},
        {"negative values", {-10, 10}, {}, 0, {{0.5, 1, 10}}, {{0, 0.5, -10}}},
        // A gap in the time stamps: the line still runs straight across it.
        {"uneven time stamps", {0, 10, 0}, {0, 1, 3}, 5, {{0.5, 2, 10}}, {{0, 0.5, 0}, {2, 3, 0}}},
        // A single sample spans no time: no excursion.
        {"one sample", {9}, {}, 5, {}, {}},
    };
    for (const Case &c : cases) {
        const Signal s(c.values, c.seconds);
        const TExceedance e = ComputeExceedance(s.values, s.times, 0, s.values.size(), c.level);
        EXPECT_EQ(e.Level, c.level) << c.name;
        const double span = s.values.size() < 2 ? 0 : (s.times.back() - s.times.front()) * kSecondsPerDay;
        EXPECT_NEAR(e.SpanSeconds, span, kTimeTolerance) << c.name;
        ExpectExcursions(e.Above, c.above, std::string(c.name) + ", above");
        ExpectExcursions(e.Below, c.below, std::string(c.name) + ", below");
    }
}

TEST(Exceedance, LongestIsTheEarliestOfTheLongest) {
    const Signal s({0, 10, 10, 0, 10, 0, 10, 10, 0});
    const TExceedance e = ComputeExceedance(s.values, s.times, 0, s.values.size(), 5);
    ASSERT_EQ(e.Above.Count(), 3u);
    EXPECT_EQ(e.Above.Longest(), 0u);  // 2 s, as long as the third
    EXPECT_NEAR(e.Above.Excursions[0].Seconds(), 2, kTimeTolerance);
    EXPECT_EQ(e.Below.Longest(), 1u);  // 1 s between the first two; the edges have half a second
    ASSERT_TRUE(e.Above.LongestExcursion());
    EXPECT_EQ(*e.Above.LongestExcursion(), e.Above.Excursions[0]);
    EXPECT_EQ(TSideExcursions{}.Longest(), kNoExcursion);
    EXPECT_FALSE(TSideExcursions{}.LongestExcursion());
}

TEST(Exceedance, ASummaryHasTheCountsTotalsAndLongestOfTheFullListWithoutIt) {
    // A triangle wave whose peaks grow, so that every level has a longest excursion of its own,
    // over several stretches.
    std::vector<float> values;
    for (int p = 0; p < 60; ++p) {
        const int peak = 100 + 10 * (p % 7);
        for (int k = 0; k < 2 * peak; ++k) values.push_back(static_cast<float>(k <= peak ? k : 2 * peak - k));
    }
    const Signal s(values);
    const TLevelCrossings crossings(s.values, s.times);
    const std::vector<double> levels = {0.5, 50, 99.5, 140.25, 1000};
    const std::vector<TExceedance> all = crossings.Compute(0, s.values.size(), levels);
    const std::vector<TExceedance> summary = crossings.Compute(0, s.values.size(), levels, TExcursionDetail::Summary);
    for (std::size_t k = 0; k < levels.size(); ++k) {
        for (const bool above : {true, false}) {
            const TSideExcursions &a = above ? all[k].Above : all[k].Below;
            const TSideExcursions &b = above ? summary[k].Above : summary[k].Below;
            const std::string what = std::to_string(levels[k]) + (above ? " above" : " below");
            EXPECT_EQ(b.Count(), a.Count()) << what;
            EXPECT_EQ(b.Seconds, a.Seconds) << what;
            EXPECT_TRUE(b.Excursions.empty()) << what;
            EXPECT_EQ(b.Longest(), kNoExcursion) << what;
            ASSERT_EQ(b.LongestExcursion().has_value(), a.Longest() != kNoExcursion) << what;
            if (b.LongestExcursion()) {
                EXPECT_EQ(*b.LongestExcursion(), a.Excursions[a.Longest()]) << what;
            }
        }
    }
    EXPECT_GT(all[1].Above.Count(), 50u);
}

// A long triangle wave from -1000 to 1000 and back, in steps of 2 a sample (integers, exact as
// floats), so that one period spans two thousand samples and so several blocks. Its crossings
// of a level L lie where each straight flank meets L.
struct Triangle {
    static constexpr int kHalfPeriod = 1000;  // samples from trough to crest
    std::vector<float> values;
    std::vector<double> times;

    explicit Triangle(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const int phase = static_cast<int>(i % (2 * kHalfPeriod));
            const int up = phase <= kHalfPeriod ? phase : 2 * kHalfPeriod - phase;
            values.push_back(static_cast<float>(-1000 + 2 * up));
            times.push_back(kStart + static_cast<double>(i) * kSecond);
        }
    }
    // The sample position (seconds) where the rising flank of period p meets L, and the falling one.
    static double Rising(int p, double level) { return 2.0 * kHalfPeriod * p + (level + 1000) / 2; }
    static double Falling(int p, double level) { return 2.0 * kHalfPeriod * p + 2 * kHalfPeriod - (level + 1000) / 2; }
};

TEST(Exceedance, LongTriangleWaveAcrossBlocksMatchesItsFlanks) {
    // Forty periods, ending in a trough: 80001 samples, more than the levels take their turns
    // over at once, so that excursions run across those stretches too. Sample 65536 (the first
    // of the second stretch) is -72 on a falling flank, and -71 is crossed just before it.
    constexpr int kPeriods = 40;
    const Triangle w(kPeriods * 2 * Triangle::kHalfPeriod + 1);
    const TLevelCrossings crossings(w.values, w.times);
    const std::vector<double> levels = {-999.5, -300.25, -71, 0.5, 999, 999.75};
    const std::vector<TExceedance> results = crossings.Compute(0, w.values.size(), levels);
    ASSERT_EQ(results.size(), levels.size());
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const double level = levels[k];
        const TExceedance &e = results[k];
        const std::string what = "level " + std::to_string(level);
        std::vector<Expected> above;
        std::vector<Expected> below;
        double previous = 0;
        for (int p = 0; p < kPeriods; ++p) {
            below.push_back({previous, Triangle::Rising(p, level), -1000});
            above.push_back({Triangle::Rising(p, level), Triangle::Falling(p, level), 1000});
            previous = Triangle::Falling(p, level);
        }
        below.push_back({previous, static_cast<double>(w.values.size() - 1), -1000});
        ExpectExcursions(e.Above, above, what + ", above");
        ExpectExcursions(e.Below, below, what + ", below");
        // No sample lies on these levels: the two sides share the whole span.
        EXPECT_NEAR(e.Above.Seconds + e.Below.Seconds, e.SpanSeconds, 1e-4) << what;
    }
    EXPECT_NEAR((results[2].Above.Excursions[32].End - kStart) * kSecondsPerDay, 65535.5, kTimeTolerance);
}

TEST(Exceedance, ARangeStartingInsideABlockAndAboveTheLevel) {
    const Triangle w(6 * 2 * Triangle::kHalfPeriod);
    const TLevelCrossings crossings(w.values, w.times);
    // Sample 1500 is on the falling flank at 0; the range ends at sample 7000, a crest.
    const TExceedance e = crossings.Compute(1500, 7001, -500);
    ExpectExcursions(e.Above,
                     {{1500, Triangle::Falling(0, -500), 0},
                      {Triangle::Rising(1, -500), Triangle::Falling(1, -500), 1000},
                      {Triangle::Rising(2, -500), Triangle::Falling(2, -500), 1000},
                      {Triangle::Rising(3, -500), 7000, 1000}},
                     "above");
    ExpectExcursions(e.Below,
                     {{Triangle::Falling(0, -500), Triangle::Rising(1, -500), -1000},
                      {Triangle::Falling(1, -500), Triangle::Rising(2, -500), -1000},
                      {Triangle::Falling(2, -500), Triangle::Rising(3, -500), -1000}},
                     "below");
    EXPECT_NEAR(e.SpanSeconds, 5500, kTimeTolerance);
}

TEST(Exceedance, EmptyAndReversedRangesAndRangesBeyondTheSamples) {
    const Signal s({0, 10, 0});
    const TLevelCrossings crossings(s.values, s.times);
    for (const auto &[first, last] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {2, 1}, {5, 9}}) {
        const TExceedance e = crossings.Compute(first, last, 5);
        EXPECT_EQ(e.SpanSeconds, 0) << first << ".." << last;
        EXPECT_EQ(e.Above.Count() + e.Below.Count(), 0u) << first << ".." << last;
    }
    // An end beyond the samples stops at the last one.
    const TExceedance e = crossings.Compute(0, 100, 5);
    EXPECT_EQ(e.Above.Count(), 1u);
    EXPECT_NEAR(e.SpanSeconds, 2, kTimeTolerance);
    // Samples without a time stamp are not looked at.
    const std::vector<double> twoTimes(s.times.begin(), s.times.begin() + 2);
    EXPECT_EQ(ComputeExceedance(s.values, twoTimes, 0, 3, 5).Below.Count(), 1u);
}

TEST(Exceedance, ACrossingRightAfterABlockPassedOverWholeOrAtTheEndOfAStretch) {
    // A run wholly on one side, then as many samples and one more across or on the level: the
    // crossing lies in the segment that joins them, at the end of a block or of a stretch.
    struct Case {
        float run, next;
        double level;
        bool above;  // the run is above the level
    };
    const Case cases[] = {{10, 0, 5, true}, {0, 10, 5, false}, {10, 5, 5, true}};
    for (const std::size_t length : {TLevelCrossings::kBlockSize, TLevelCrossings::kStretch}) {
        const double edge = static_cast<double>(length);
        const double end = 2.0 * edge;
        for (const Case &c : cases) {
            std::vector<float> values(length, c.run);
            values.insert(values.end(), length + 1, c.next);
            const Signal s(values);
            const TExceedance e = ComputeExceedance(s.values, s.times, 0, s.values.size(), c.level);
            const std::string what =
                std::to_string(length) + " of " + std::to_string(c.run) + " then " + std::to_string(c.next);
            // At the level the run ends on the sample; across it, half a second before.
            const bool atLevel = c.next == c.level;
            const double crossing = atLevel ? edge : edge - 0.5;
            const std::vector<Expected> run = {{0, crossing, c.run}};
            const std::vector<Expected> after =
                atLevel ? std::vector<Expected>{} : std::vector<Expected>{{crossing, end, c.next}};
            ExpectExcursions(e.Above, c.above ? run : after, what + ", above");
            ExpectExcursions(e.Below, c.above ? after : run, what + ", below");
        }
    }
}

TEST(Exceedance, ANaNSampleCountsAsAtTheLevelAlsoInsideALongRun) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> values(3 * TLevelCrossings::kBlockSize, 10.0f);
    values[TLevelCrossings::kBlockSize + 7] = nan;
    Signal s(values);
    const TExceedance e = ComputeExceedance(s.values, s.times, 0, s.values.size(), 5);
    const double hole = TLevelCrossings::kBlockSize + 7;
    ExpectExcursions(e.Above, {{0, hole, 10}, {hole, 3.0 * TLevelCrossings::kBlockSize - 1, 10}}, "above");
}

}  // namespace
}  // namespace velinta

namespace velinta {
namespace {

TEST(LevelLines, EachLineOnItsChannelOverTheSamplesInTheRange) {
    TRecordSamples r;
    for (int i = 0; i < 9; ++i) {
        r.da.push_back(kStart + i * kSecond);
        r.po.push_back(i % 2 == 0 ? 0.0f : 10.0f);  // 0, 10, 0, ...
        r.po2.push_back(static_cast<float>(i));     // a ramp
    }
    const std::vector<TLevelLine> lines = {{0, 5}, {1, 2.5}, {2, 1}, {0, 2.5}, {7, 1}};
    // Samples 2 to 6, both ends in.
    const std::vector<TLevelLineResult> results =
        ComputeLevelLines(r, lines, kStart + 2 * kSecond, kStart + 6 * kSecond);
    ASSERT_EQ(results.size(), lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(results[k].Line, lines[k]) << k;
        EXPECT_EQ(results[k].Result.Level, lines[k].Level) << k;
    }
    ExpectExcursions(results[0].Result.Above, {{2.5, 3.5, 10}, {4.5, 5.5, 10}}, "channel 1 at 5");
    EXPECT_NEAR(results[0].Result.SpanSeconds, 4, kTimeTolerance);
    // The ramp crosses 2.5 halfway from sample 2 to 3; the range ends it at sample 6.
    ExpectExcursions(results[1].Result.Above, {{2.5, 6, 6}}, "channel 2 at 2.5");
    ExpectExcursions(results[1].Result.Below, {{2, 2.5, 2}}, "channel 2 at 2.5");
    ExpectExcursions(results[3].Result.Above, {{2.25, 3.75, 10}, {4.25, 5.75, 10}}, "channel 1 at 2.5");
    // No third channel, and no channel 8: no time at all.
    for (const std::size_t k : {2u, 4u}) {
        EXPECT_EQ(results[k].Result.SpanSeconds, 0) << k;
        EXPECT_EQ(results[k].Result.Above.Count() + results[k].Result.Below.Count(), 0u) << k;
    }
}

TEST(LevelLines, AnExcursionIsShownWithItsSurroundings) {
    const TExcursion longOne{kStart + 100 * kSecond, kStart + 140 * kSecond, 5};
    const auto [from, to] = ExcursionView(longOne, 1);
    EXPECT_NEAR((from - kStart) * kSecondsPerDay, 90, kTimeTolerance);
    EXPECT_NEAR((to - kStart) * kSecondsPerDay, 150, kTimeTolerance);
    // A short one gets ten sample periods each side.
    const TExcursion shortOne{kStart + 100 * kSecond, kStart + 100.5 * kSecond, 5};
    const auto [from2, to2] = ExcursionView(shortOne, 0.25);
    EXPECT_NEAR((from2 - kStart) * kSecondsPerDay, 97.5, kTimeTolerance);
    EXPECT_NEAR((to2 - kStart) * kSecondsPerDay, 103, kTimeTolerance);
}

TEST(ExceedanceText, DurationsAndShares) {
    struct Duration {
        double seconds;
        bool ms;
        const char *text;
    };
    for (const Duration &d : std::vector<Duration>{{0, false, "00:00:00"},
                                                   {299.6, false, "00:05:00"},
                                                   {90061, false, "25:01:01"},
                                                   {1.25, true, "00:00:01,250"},
                                                   {0.0006, true, "00:00:00,001"},
                                                   {3599.9996, true, "01:00:00,000"}}) {
        EXPECT_EQ(DurationText(d.seconds, d.ms, ','), d.text) << d.seconds;
    }
    struct Share {
        double part, whole;
        const char *text;
    };
    for (const Share &s : std::vector<Share>{{1, 8, "12,5 %"},
                                             {0, 10, "0 %"},
                                             {10, 10, "100 %"},
                                             {1, 3, "33,3 %"},
                                             {5, 0, "0 %"},
                                             {0.004, 100, "0 %"}}) {
        EXPECT_EQ(PercentText(s.part, s.whole, ','), s.text) << s.part << "/" << s.whole;
    }
    EXPECT_STREQ(SideText(true), "выше");
    EXPECT_STREQ(SideText(false), "ниже");
}

}  // namespace
}  // namespace velinta
