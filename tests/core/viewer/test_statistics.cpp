#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "core/common/date_time.h"
#include "core/common/sample_vector.h"
#include "core/viewer/statistics.h"

namespace velinta {
namespace {

constexpr double kSecond = 1.0 / 86400.0;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A channel-1 record with one sample per second from t = 0.
struct Record {
    TTimeVector da;
    TSampleVector po, po2, po3;
    explicit Record(const std::vector<float> &values, const std::vector<float> &values2 = {},
                    const std::vector<float> &values3 = {}) {
        da.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) da[i] = static_cast<double>(i) * kSecond;
        po.assign(values.begin(), values.end());
        po2.assign(values2.begin(), values2.end());
        po3.assign(values3.begin(), values3.end());
    }
    TRecordStats Stats() const { return TRecordStats(da, po, po2, po3); }
    TBinData Pass(int n, bool force, double fromSecond, double toSecond) const {
        TBinData d;
        Stats().MakeBins(n, force, fromSecond * kSecond, toSecond * kSecond, d);
        return d;
    }
    THistogram Histogram(int n, bool force, double fromSecond, double toSecond,
                         THistogramRange range = THistogramRange::Data, double scale = 0) const {
        THistogram h;
        Stats().MakeHistogram(n, force, fromSecond * kSecond, toSecond * kSecond, range, scale, h);
        return h;
    }
};

std::vector<double> Percents(const THistogram &h) {
    std::vector<double> p;
    for (const THistogramBar &b : HistogramBars(h)) p.push_back(b.Percent);
    return p;
}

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
    // Fields the pass does not fill stay 0.
    EXPECT_EQ(d.CountP, 0);
    EXPECT_EQ(d.Sum, 0);

    // Five samples: the fewest bins, ten of 3.5 over -15..20; the largest value in the last.
    const auto bars = HistogramBars(r.Histogram(0, false, 0, 4));
    ASSERT_EQ(bars.size(), 10u);
    const double percent[] = {20, 0, 20, 0, 20, 0, 0, 20, 0, 20};
    for (std::size_t k = 0; k < bars.size(); ++k) {
        EXPECT_DOUBLE_EQ(bars[k].X, -15 + 3.5 * (static_cast<double>(k) + 0.5)) << k;
        EXPECT_DOUBLE_EQ(bars[k].Percent, percent[k]) << k;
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
    // Nothing in view, no range to lay bins over; a scale range keeps its empty bins.
    EXPECT_TRUE(r.Histogram(0, false, 2.2, 2.8).Counts.empty());
    EXPECT_EQ(Percents(r.Histogram(0, false, 2.2, 2.8, THistogramRange::Scale, 5)), std::vector<double>(10, 0.0));

    // Force takes every sample whatever the view.
    EXPECT_EQ(r.Pass(0, true, 2.2, 2.8).Count, 6);
}

TEST(MakeBins, ChannelsTwoAndThree) {
    const Record r({1, 2, 3, 4}, {-4, -3, -2, -1});
    const TBinData two = r.Pass(1, false, 1, 3);
    EXPECT_EQ(two.Count, 3);
    EXPECT_FLOAT_EQ(two.Avg, -2);

    // Channel 3 without samples: every sample in view counts as 0, one bar of 100 % at 0.
    const TBinData three = r.Pass(2, false, 1, 3);
    EXPECT_EQ(three.Count, 3);
    EXPECT_EQ(three.Min, 0);
    EXPECT_EQ(three.Max, 0);
    EXPECT_EQ(three.Avg, 0);
    const auto bars = HistogramBars(r.Histogram(2, false, 1, 3));
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].X, 0);
    EXPECT_EQ(bars[0].Percent, 100);
    // Over a scale the zeros fill the bin that holds 0.
    const THistogram onScale = r.Histogram(2, false, 1, 3, THistogramRange::Scale, 1);
    ASSERT_EQ(onScale.Counts.size(), 10u);
    EXPECT_EQ(onScale.Counts[5], 3);
    EXPECT_EQ(onScale.Taken, 3);

    // Channel 3 with samples (a UVK record) is a channel like the others.
    const Record uvk({1, 2, 3, 4}, {0, 0, 0, 0}, {2, 4, 6, 8});
    const TBinData current = uvk.Pass(2, false, 1, 3);
    EXPECT_EQ(current.Count, 3);
    EXPECT_FLOAT_EQ(current.Min, 4);
    EXPECT_FLOAT_EQ(current.Max, 8);
    EXPECT_FLOAT_EQ(current.Avg, 6);
    const THistogram currentBins = uvk.Histogram(2, false, 1, 3);
    EXPECT_EQ(currentBins.Min, 4);
    EXPECT_EQ(currentBins.Max, 8);
    EXPECT_EQ(currentBins.Taken, 3);

    // A channel shorter than channel 1 is read only as far as it goes.
    const Record shorter({1, 2, 3, 4}, {5, 6}, {7});
    EXPECT_EQ(shorter.Pass(1, true, 0, 0).Count, 2);
    EXPECT_EQ(shorter.Histogram(1, true, 0, 0).Taken, 2);
    EXPECT_EQ(shorter.Pass(2, true, 0, 0).Count, 1);

    TBinData d;
    THistogram h;
    EXPECT_THROW(r.Stats().MakeBins(3, true, 0, 0, d), std::exception);
    EXPECT_THROW(r.Stats().MakeHistogram(-1, true, 0, 0, THistogramRange::Data, 0, h), std::exception);
}

// Channel 2 of a one-channel recording is zeros the record does not store: every figure and
// histogram is that of stored zeros, whatever the view.
TEST(MakeBins, ZerosNotStoredCountAsStoredZeros) {
    constexpr std::size_t n = 3 * TChannelSummary::kBlockSize + 17;
    std::vector<float> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    const Record stored(values, std::vector<float>(n, 0.0f));
    const Record record(values);
    const TRecordStats absent(record.da, record.po, TSamples::Zeros(n), record.po3);
    const TRecordStats zeros = stored.Stats();
    const double last = static_cast<double>(n - 1);
    const std::pair<double, double> views[] = {
        {0, last}, {100.5, 5000}, {4100, 4100}, {7.2, 7.7}, {last - 3, last + 9}};
    for (const bool force : {false, true}) {
        for (const auto &[from, to] : views) {
            TBinData a, b;
            absent.MakeBins(1, force, from * kSecond, to * kSecond, a);
            zeros.MakeBins(1, force, from * kSecond, to * kSecond, b);
            EXPECT_EQ(std::tie(a.Count, a.Min, a.Max, a.Avg, a.AvgP, a.AvgN, a.Beta),
                      std::tie(b.Count, b.Min, b.Max, b.Avg, b.AvgP, b.AvgN, b.Beta))
                << from << ".." << to;
            for (const auto &[range, scale] :
                 {std::pair{THistogramRange::Data, 0.0}, std::pair{THistogramRange::Scale, 5.0},
                  std::pair{THistogramRange::Scale, 0.0}}) {
                THistogram ha, hb;
                absent.MakeHistogram(1, force, from * kSecond, to * kSecond, range, scale, ha);
                zeros.MakeHistogram(1, force, from * kSecond, to * kSecond, range, scale, hb);
                EXPECT_EQ(std::tie(ha.Min, ha.Max, ha.Counts, ha.Taken), std::tie(hb.Min, hb.Max, hb.Counts, hb.Taken))
                    << from << ".." << to << " scale " << scale;
            }
        }
    }
}

TEST(MakeBins, AnyViewOfALongRecordMatchesADirectPass) {
    // Views that start and end inside blocks, on block edges, and span many blocks.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(-120.0f, 120.0f);
    std::vector<float> values(5 * TChannelSummary::kBlockSize + 123);
    for (auto &v : values) v = u(rng);
    const Record r(values);
    const TRecordStats stats = r.Stats();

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
        for (std::size_t i = from; i <= to; ++i) {
            const float v = values[i];
            mn = std::min(mn, v);
            mx = std::max(mx, v);
            sum += v;
            ++count;
            if (v > 0) sumP += v, ++countP;
            if (v < 0) sumN += v, ++countN;
        }
        TBinData d;
        stats.MakeBins(0, false, r.da[from], r.da[to], d);
        ASSERT_EQ(d.Count, count) << from << ".." << to;
        EXPECT_EQ(d.Min, mn);
        EXPECT_EQ(d.Max, mx);
        EXPECT_FLOAT_EQ(d.Avg, static_cast<float>(sum / count));
        EXPECT_FLOAT_EQ(d.AvgP, countP > 0 ? static_cast<float>(sumP / countP) : 0.0f);
        EXPECT_FLOAT_EQ(d.AvgN, countN > 0 ? static_cast<float>(sumN / countN) : 0.0f);
        // The histogram's range from the summaries is the view's own.
        THistogram h;
        stats.MakeHistogram(0, false, r.da[from], r.da[to], THistogramRange::Data, 0, h);
        const THistogram direct =
            MakeHistogram(std::span(values).subspan(from, to - from + 1), THistogramRange::Data, 0);
        EXPECT_EQ(h.Min, direct.Min);
        EXPECT_EQ(h.Max, direct.Max);
        EXPECT_EQ(h.Counts, direct.Counts);
        EXPECT_EQ(h.Taken, count);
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
    const TRecordStats stats(da, po, po2, {});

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

TEST(Histogram, BinCountSuitsTheNumberOfSamples) {
    struct Case {
        double span;
        std::int64_t n;
        double iqr;
        int bins;
    } cases[] = {
        {100, 1000, 10, 50},       // Freedman-Diaconis: width 2 * 10 / cbrt(1000) = 2
        {100, 1000, 10.01, 50},    // a width a hair over 2 still needs 50 bins
        {60, 8000, 3, 200},        // width 0.3 would give 200 exactly
        {1000, 8000, 1, 200},      // 5000 bins: capped
        {1, 1'000'000, 100, 10},   // wide quartiles, narrow span: at least ten
        {100, 400, 0, 20},         // no spread between the quartiles: sqrt(n)
        {100, 401, 0, 21},         // sqrt rounds up
        {100, 4, 0, 10},           // few samples: at least ten
        {100, 1'000'000, 0, 200},  // sqrt(n) capped too
        {100, 0, 0, 10},          {100, 1000, std::numeric_limits<double>::quiet_NaN(), 32},
        {0, 1000, 10, 32},  // no span: the sqrt rule (the caller makes it a single bin)
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HistogramBinCount(c.span, c.n, c.iqr), c.bins) << c.span << ' ' << c.n << ' ' << c.iqr;
    }
}

TEST(Histogram, BinsOverTheDataOrTheScale) {
    std::vector<float> ramp;  // 0, 1, ..., 10: eleven samples, ten bins of 1
    for (int i = 0; i <= 10; ++i) ramp.push_back(static_cast<float>(i));
    using R = THistogramRange;
    struct Case {
        const char *what;
        std::vector<float> values;
        R range;
        double scale;
        double min, max;
        std::vector<std::int64_t> counts;
    } cases[] = {
        {"the largest value lands in the last bin", ramp, R::Data, 0, 0, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
        {"all equal: one bar", {230, 230, 230}, R::Data, 0, 230, 230, {3}},
        {"one sample", {-7.5f}, R::Data, 0, -7.5, -7.5, {1}},
        {"NaN is in no bin", {kNaN, 1, 2, kNaN}, R::Data, 0, 1, 2, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"infinities are in no bin and leave the range alone",
         {kInf, 1, 2, -kInf},
         R::Data,
         0,
         1,
         2,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"no finite sample: no bins", {kNaN, kNaN}, R::Data, 0, 0, 0, {}},
        {"nothing taken", {}, R::Data, 0, 0, 0, {}},
        {"scale: both ends in, outside in no bin",
         {-5, -3, 0, 0.5f, 5, 7, -5.5f},
         R::Scale,
         5,
         -5,
         5,
         {1, 0, 1, 0, 0, 2, 0, 0, 0, 1}},
        {"scale over an empty view keeps its bins", {}, R::Scale, 5, -5, 5, std::vector<std::int64_t>(10, 0)},
        {"scale 0 falls back to the data", {1, 2}, R::Scale, 0, 1, 2, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const THistogram h = MakeHistogram(c.values, c.range, c.scale);
        EXPECT_EQ(h.Counts, c.counts);
        EXPECT_EQ(h.Taken, static_cast<std::int64_t>(c.values.size()));
        if (c.counts.empty()) continue;
        EXPECT_EQ(h.Min, c.min);
        EXPECT_EQ(h.Max, c.max);
        // Bars: percent of every sample taken, NaN and outsiders included; centres inside the range.
        const auto bars = HistogramBars(h);
        ASSERT_EQ(bars.size(), c.counts.size());
        for (std::size_t k = 0; k < bars.size(); ++k) {
            const double taken = static_cast<double>(c.values.size());
            EXPECT_DOUBLE_EQ(bars[k].Percent, taken > 0 ? 100.0 * static_cast<double>(c.counts[k]) / taken : 0.0);
            EXPECT_GE(bars[k].X, c.min);
            EXPECT_LE(bars[k].X, c.max);
        }
    }
    // A single bar stands at the value itself.
    EXPECT_EQ(HistogramBars(MakeHistogram(std::vector<float>{230, 230}, R::Data, 0))[0].X, 230);
}

// The counting kernel against the plain rule, over runs long enough for its
// index chunks and count lanes, with values on the bin edges and outside.
TEST(Histogram, KernelCountsAsThePlainRule) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-12.0f, 12.0f);
    std::vector<float> values(3000 + 13);
    for (auto &v : values) v = u(rng);
    for (std::size_t i = 0; i < values.size(); i += 97) values[i] = static_cast<float>(static_cast<int>(i % 21) - 10);
    values[5] = kNaN;
    for (const double scale : {10.0, 0.0}) {
        THistogram h = scale > 0 ? HistogramLayout(-scale, scale, 0, 0) : HistogramLayout(-12, 12, 0, 0);
        const THistogram layout = h;
        CountIntoBins(values, h);
        std::vector<std::int64_t> expected(layout.Counts.size());
        for (const float v : values) {
            const int k = HistogramBinOf(layout, v);
            if (k >= 0) ++expected[static_cast<std::size_t>(k)];
        }
        EXPECT_EQ(h.Counts, expected) << scale;
        EXPECT_EQ(h.Taken, static_cast<std::int64_t>(values.size()));
    }
    // Edges as the rule puts them: bin k from -10 + 2k up to, not including, the next edge.
    const THistogram tenBins = HistogramLayout(-10, 10, 0, 0);
    ASSERT_EQ(tenBins.Counts.size(), 10u);
    EXPECT_EQ(HistogramBinOf(tenBins, -10), 0);
    EXPECT_EQ(HistogramBinOf(tenBins, -8.000001), 0);
    EXPECT_EQ(HistogramBinOf(tenBins, -8), 1);
    EXPECT_EQ(HistogramBinOf(tenBins, 10), 9);
    EXPECT_EQ(HistogramBinOf(tenBins, 10.000001), -1);
    EXPECT_EQ(HistogramBinOf(tenBins, std::nan("")), -1);
}

// The estimate from a fixed-size sample lands near the true interquartile
// range, and the bin count of a long normal record follows from it.
TEST(Histogram, ApproximateQuartilesOfALongRecord) {
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(230.0f, 4.0f);  // a mains voltage with its ripple
    std::vector<float> values(1'000'000);
    for (auto &v : values) v = noise(rng);
    const double iqr = ApproximateIqr(values);
    EXPECT_NEAR(iqr, 2 * 0.6745 * 4.0, 0.4);  // 1.349 sigma
    const THistogram h = MakeHistogram(values, THistogramRange::Data, 0);
    const auto span = static_cast<double>(*std::max_element(values.begin(), values.end()) -
                                          *std::min_element(values.begin(), values.end()));
    EXPECT_EQ(static_cast<int>(h.Counts.size()), HistogramBinCount(span, 1'000'000, iqr));
    EXPECT_GT(h.Counts.size(), 100u);

    EXPECT_EQ(ApproximateIqr(std::vector<float>{}), 0);
    EXPECT_EQ(ApproximateIqr(std::vector<float>{5}), 0);
    EXPECT_EQ(ApproximateIqr(std::vector<float>{kNaN, 1, kNaN, 1, 1}), 0);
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
