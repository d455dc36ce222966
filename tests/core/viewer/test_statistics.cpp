#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/common/date_time.h"
#include "core/common/sample_vector.h"
#include "core/viewer/statistics.h"

namespace velinta {
namespace {

constexpr double kSecond = 1.0 / 86400.0;

// A channel-1 record with one sample per second from t = 0.
struct Record {
    TTimeVector da;
    TSampleVector po, po2;
    explicit Record(const std::vector<float> &values, const std::vector<float> &values2 = {}) {
        da.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) da[i] = static_cast<double>(i) * kSecond;
        po.assign(values.begin(), values.end());
        po2.assign(values2.begin(), values2.end());
    }
    TBinData Pass(int n, bool force, double fromSecond, double toSecond) const {
        TBinData d;
        TRecordStats(da, po, po2).MakeBins(n, force, fromSecond * kSecond, toSecond * kSecond, d);
        return d;
    }
};

TEST(MakeBins, WorkedExample) {
    const Record r({10, -5, 20, 0, -15});
    const TBinData d = r.Pass(0, false, 0, 4);
    EXPECT_EQ(d.Count, 5);
    EXPECT_FLOAT_EQ(d.Min, -15);
    EXPECT_FLOAT_EQ(d.Max, 20);
    EXPECT_FLOAT_EQ(d.Avg, 2);
    EXPECT_FLOAT_EQ(d.AvgP, 15);
    EXPECT_FLOAT_EQ(d.AvgN, -10);
    EXPECT_FLOAT_EQ(d.Beta, 0.6f);
    EXPECT_EQ(d.Bins, (std::vector<std::int32_t>{0, 0, 0, 0, 2, 2, 1, 0, 0, 0}));
    // Fields the pass does not fill stay 0.
    EXPECT_EQ(d.CountP, 0);
    EXPECT_EQ(d.Sum, 0);

    const auto bars = HistogramBars(d);
    const double x[] = {-90, -70, -50, -30, -10, 10, 30, 50, 70, 90};
    const double percent[] = {0, 0, 0, 0, 40, 40, 20, 0, 0, 0};
    for (std::size_t k = 0; k < bars.size(); ++k) {
        EXPECT_DOUBLE_EQ(bars[k].X, x[k]);
        EXPECT_DOUBLE_EQ(bars[k].Percent, percent[k]) << k;
    }
}

TEST(MakeBins, BinEdges) {
    struct Case {
        float value;
        int bin;
    } cases[] = {
        {-150, 0},
        {-100, 0},
        {-80.00001f, 0},
        {-80, 1},
        {-60.00001f, 1},
        {-0.00001f, 4},
        {0, 5},
        {79.99999f, 8},
        {80, 9},
        {100, 9},
        {250, 9},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        // Below 0 by less than 100 can hold: (v + 100) rounds to 100, yet v is negative.
        {-1e-20f, 4},
        {-std::numeric_limits<float>::denorm_min(), 4},
        {-0.0f, 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HistogramBin(c.value), c.bin) << c.value;
        // The same through a whole pass: a lone sample, and enough copies to
        // fill the vector lanes.
        for (std::size_t copies : {1u, 37u}) {
            const TBinData d = Record(std::vector<float>(copies, c.value)).Pass(0, true, 0, 0);
            ASSERT_EQ(d.Bins.size(), 10u);
            EXPECT_EQ(d.Bins[static_cast<std::size_t>(c.bin)], static_cast<std::int32_t>(copies)) << c.value;
        }
    }
}

TEST(MakeBins, SignsDecideTheSideMeansAndBeta) {
    struct Case {
        std::vector<float> values;
        float avg, avgP, avgN, beta;
    } cases[] = {
        {{1, 2, 3}, 2, 2, 0, 1},
        {{-1, -2, -3}, -2, 0, -2, 0},
        {{0, 0, 0, 0}, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const TBinData d = Record(c.values).Pass(0, true, 0, 0);
        EXPECT_FLOAT_EQ(d.Avg, c.avg);
        EXPECT_FLOAT_EQ(d.AvgP, c.avgP);
        EXPECT_FLOAT_EQ(d.AvgN, c.avgN);
        EXPECT_FLOAT_EQ(d.Beta, c.beta);
    }
    const TBinData zeros = Record({0, 0, 0, 0}).Pass(0, true, 0, 0);
    EXPECT_EQ(zeros.Bins[5], 4);
}

TEST(MakeBins, ViewEndsAreIncludedAndAnEmptyViewTakesNothing) {
    const Record r({1, 2, 3, 4, 5, 6});
    const TBinData inner = r.Pass(0, false, 2, 4);  // seconds 2..4: values 3, 4, 5
    EXPECT_EQ(inner.Count, 3);
    EXPECT_FLOAT_EQ(inner.Min, 3);
    EXPECT_FLOAT_EQ(inner.Max, 5);

    const TBinData empty = r.Pass(0, false, 2.2, 2.8);
    EXPECT_EQ(empty.Count, 0);
    EXPECT_EQ(empty.Min, 0);
    EXPECT_EQ(empty.Max, 0);
    EXPECT_EQ(empty.Avg, 0);
    EXPECT_EQ(empty.Beta, 0);
    for (const auto &bar : HistogramBars(empty)) EXPECT_EQ(bar.Percent, 0);

    // Force takes every sample whatever the view.
    EXPECT_EQ(r.Pass(0, true, 2.2, 2.8).Count, 6);
}

TEST(MakeBins, ChannelsTwoAndThree) {
    const Record r({1, 2, 3, 4}, {-4, -3, -2, -1});
    const TBinData two = r.Pass(1, false, 1, 3);
    EXPECT_EQ(two.Count, 3);
    EXPECT_FLOAT_EQ(two.Avg, -2);

    // Channel 3 alone: every sample in view counts as 0.
    const TBinData three = r.Pass(2, false, 1, 3);
    EXPECT_EQ(three.Count, 3);
    EXPECT_EQ(three.Min, 0);
    EXPECT_EQ(three.Max, 0);
    EXPECT_EQ(three.Avg, 0);
    const auto bars = HistogramBars(three);
    for (std::size_t k = 0; k < bars.size(); ++k) EXPECT_DOUBLE_EQ(bars[k].Percent, bars[k].X == 10 ? 100 : 0);

    // A channel 2 shorter than channel 1 is read only as far as it goes.
    const Record shorter({1, 2, 3, 4}, {5, 6});
    EXPECT_EQ(shorter.Pass(1, true, 0, 0).Count, 2);

    TBinData d;
    EXPECT_THROW(TRecordStats(r.da, r.po, r.po2).MakeBins(3, true, 0, 0, d), std::exception);
}

TEST(MakeBins, AnyViewOfALongRecordMatchesADirectPass) {
    // Views that start and end inside blocks, on block edges, and span many blocks.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(-120.0f, 120.0f);
    std::vector<float> values(5 * TChannelSummary::kBlockSize + 123);
    for (auto &v : values) v = u(rng);
    const Record r(values);
    const TRecordStats stats(r.da, r.po, r.po2);

    const std::size_t B = TChannelSummary::kBlockSize;
    const std::pair<std::size_t, std::size_t> views[] = {
        {0, values.size() - 1},
        {1, 2},
        {B - 1, B},
        {B, 2 * B - 1},
        {B - 5, 3 * B + 7},
        {17, 4 * B + 200},
        {3 * B + 1, 3 * B + 1},
        {values.size() - 3, values.size() - 1},
    };
    for (const auto &[from, to] : views) {
        double sum = 0, sumP = 0, sumN = 0;
        int count = 0, countP = 0, countN = 0;
        float mn = values[from], mx = values[from];
        std::vector<std::int32_t> bins(10);
        for (std::size_t i = from; i <= to; ++i) {
            const float v = values[i];
            mn = std::min(mn, v);
            mx = std::max(mx, v);
            sum += v;
            ++count;
            if (v > 0) sumP += v, ++countP;
            if (v < 0) sumN += v, ++countN;
            ++bins[static_cast<std::size_t>(std::clamp(static_cast<int>(std::trunc((v + 100.0) / 20.0)), 0, 9))];
        }
        TBinData d;
        stats.MakeBins(0, false, r.da[from], r.da[to], d);
        ASSERT_EQ(d.Count, count) << from << ".." << to;
        EXPECT_EQ(d.Min, mn);
        EXPECT_EQ(d.Max, mx);
        EXPECT_FLOAT_EQ(d.Avg, static_cast<float>(sum / count));
        EXPECT_FLOAT_EQ(d.AvgP, countP > 0 ? static_cast<float>(sumP / countP) : 0.0f);
        EXPECT_FLOAT_EQ(d.AvgN, countN > 0 ? static_cast<float>(sumN / countN) : 0.0f);
        EXPECT_EQ(d.Bins, bins);
    }
}

// A float running sum stops growing at 2^24: twenty million samples of 1.0
// would average to about 0.84. Channel 2 holds a value that floats cannot
// sum exactly, so rounding anywhere in single precision shows in its mean.
TEST(MakeBins, LongConstantRecordAveragesExactly) {
    constexpr std::size_t n = 20'000'000;
    TTimeVector da(n);
    TSampleVector po(n), po2(n);
    for (std::size_t i = 0; i < n; ++i) {
        da[i] = static_cast<double>(i) * kSecond;
        po[i] = 1.0f;
        po2[i] = -0.1f;
    }
    const TRecordStats stats(da, po, po2);

    TBinData whole;
    stats.MakeBins(0, true, 0, 0, whole);
    EXPECT_EQ(whole.Count, static_cast<std::int32_t>(n));
    EXPECT_EQ(whole.Avg, 1.0f);
    EXPECT_EQ(whole.AvgP, 1.0f);
    EXPECT_EQ(whole.Beta, 1.0f);

    TBinData view;
    stats.MakeBins(0, false, da[5], da[n - 5], view);
    EXPECT_EQ(view.Count, static_cast<std::int32_t>(n - 9));
    EXPECT_EQ(view.Avg, 1.0f);

    TBinData second;
    stats.MakeBins(1, false, da[3], da[n - 1], second);
    EXPECT_EQ(second.Avg, -0.1f);
    EXPECT_EQ(second.AvgN, -0.1f);
}

TEST(StatLabels, TextsOfTheStatisticsRow) {
    const Record r({10, -5, 20, 0, -15});
    const TBinData d = r.Pass(0, true, 0, 0);
    const TDateTime date = EncodeDate(2023, 12, 24) + EncodeTime(7, 5, 9);
    const TStatLabels t = StatLabels(d, date, 1, 2, 3, ',');
    const char *expected[] = {"Начало: 07:05:09", "Время: 07:05:09", "U: ",      "max: 20,00",  "Ср+: 15,00",
                              "Дата: 24.12.23",   "Длит.: 1:02:03",  "Ср: 2,00", "min: -15,00", "Ср-: -10,00",
                              "Beta: 0,60"};
    for (std::size_t k = 0; k < t.Label.size(); ++k) EXPECT_EQ(t.Label[k], expected[k]) << "Label" << k + 1;

    // No start date: nothing behind the date, time and duration; no pass: zeros.
    const TStatLabels undated = StatLabels(TBinData{}, 0, 5, 6, 7, '.');
    EXPECT_EQ(undated.Label[0], "Начало: ");
    EXPECT_EQ(undated.Label[1], "Время: ");
    EXPECT_EQ(undated.Label[5], "Дата: ");
    EXPECT_EQ(undated.Label[6], "Длит.: ");
    EXPECT_EQ(undated.Label[3], "max: 0.00");
    EXPECT_EQ(undated.Label[10], "Beta: 0.00");
}

}  // namespace
}  // namespace velinta
