/*
 * Summarises channel samples for the statistics row and builds histograms of the view.
 * TChannelSummary cuts a channel's stored floats into blocks of kBlockSize and keeps one
 * TBlockSummary per block, so Range merges whole blocks and reads only the partial blocks at its
 * ends. TRecordStats holds three such summaries over one time list. MakeBins turns a range's
 * summary into TBinData through FillBinData, and MakeHistogram lays out bins with HistogramLayout,
 * HistogramBinCount and ApproximateIqr, then counts them with CountIntoBins. StatLabels and
 * HistogramBars turn the results into texts and bars.
 */
#include "core/viewer/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/common/delphi_format.h"
#include "core/common/errors.h"

namespace velinta {

namespace {

// Lanes of the summary kernel: independent accumulators the compiler maps
// onto vector registers.
constexpr std::size_t kLanes = 8;

// Per-lane accumulators of the summary kernel.
struct TLanes {
    // mn starts at +infinity and mx at -infinity, so the first sample of a lane replaces both.
    float mn[kLanes], mx[kLanes];
    double sum[kLanes], sumP[kLanes], sumN[kLanes];
    std::int32_t cntP[kLanes], cntN[kLanes];
};

// One sample into lane j. Straight-line code with selects only, so that the
// lane loop below becomes vector instructions.
inline void Take(TLanes &a, std::size_t j, float v) {
    const double dv = v;
    // A NaN sample fails every comparison: it leaves min, max and the sign sums and counts alone,
    // but turns sum into NaN.
    a.mn[j] = v < a.mn[j] ? v : a.mn[j];
    a.mx[j] = v > a.mx[j] ? v : a.mx[j];
    a.sum[j] += dv;
    a.sumP[j] += v > 0 ? dv : 0.0;
    a.sumN[j] += v < 0 ? dv : 0.0;
    // A zero is neither positive nor negative: it enters Count and Sum but neither CountP nor
    // CountN.
    a.cntP[j] += v > 0;
    a.cntN[j] += v < 0;
}

// Summary of at most TChannelSummary::kBlockSize samples: small enough for
// 32-bit lane counters.
TBlockSummary SummariseChunk(const float *p, std::size_t n) {
    TLanes a;
    for (std::size_t j = 0; j < kLanes; ++j) {
        a.mn[j] = std::numeric_limits<float>::infinity();
        a.mx[j] = -std::numeric_limits<float>::infinity();
        a.sum[j] = a.sumP[j] = a.sumN[j] = 0;
        a.cntP[j] = a.cntN[j] = 0;
    }
    std::size_t i = 0;
    // Whole groups of kLanes go one sample per lane; the remainder goes entirely into lane 0, e.g.
    // n = 19 gives two groups of 8, then 3 samples into lane 0.
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t j = 0; j < kLanes; ++j) Take(a, j, p[i + j]);
    }
    for (; i < n; ++i) Take(a, 0, p[i]);

    // The lanes are folded into s; Count is n itself, NaN samples included.
    TBlockSummary s;
    s.Count = static_cast<std::int64_t>(n);
    for (std::size_t j = 0; j < kLanes; ++j) {
        s.Min = a.mn[j] < s.Min ? a.mn[j] : s.Min;
        s.Max = a.mx[j] > s.Max ? a.mx[j] : s.Max;
        s.Sum += a.sum[j];
        s.SumP += a.sumP[j];
        s.SumN += a.sumN[j];
        s.CountP += a.cntP[j];
        s.CountN += a.cntN[j];
    }
    return s;
}

// Bin indices are worked out a chunk at a time into a small buffer (a loop
// that stores only there, and vectorises), then counted into several count
// arrays in turn, so that runs of equal indices do not wait on each other's
// increments.
constexpr std::size_t kIndexChunk = 1024;
constexpr std::size_t kCountLanes = 4;

// Smallest and largest finite value; nothing when there is none.
std::optional<std::pair<double, double>> FiniteRange(std::span<const float> values) {
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    for (const float v : values) {
        const bool finite = std::isfinite(v);
        lo = finite && v < lo ? v : lo;
        hi = finite && v > hi ? v : hi;
    }
    // With no finite value lo stays +infinity and hi -infinity, so lo <= hi fails.
    if (!(lo <= hi)) return std::nullopt;
    return std::pair<double, double>{lo, hi};
}

}  // namespace

std::pair<std::size_t, std::size_t> ViewIndexRange(TTimes times, double viewMin, double viewMax) {
    const std::size_t first = times.LowerBound(viewMin);
    // The second index never falls below the first, so a view with viewMax before viewMin gives an
    // empty range.
    return {first, std::max(first, times.UpperBound(viewMax))};
}

void TBlockSummary::Merge(const TBlockSummary &other) {
    Count += other.Count;
    CountP += other.CountP;
    CountN += other.CountN;
    Min = other.Min < Min ? other.Min : Min;
    Max = other.Max > Max ? other.Max : Max;
    Sum += other.Sum;
    SumP += other.SumP;
    SumN += other.SumN;
}

// Cut into chunks of at most kBlockSize so every SummariseChunk call stays within its 32-bit lane
// counters.
TBlockSummary Summarise(std::span<const float> values) {
    TBlockSummary total;
    for (std::size_t i = 0; i < values.size(); i += TChannelSummary::kBlockSize) {
        const std::size_t n = std::min(TChannelSummary::kBlockSize, values.size() - i);
        total.Merge(SummariseChunk(values.data() + i, n));
    }
    return total;
}

// Blocks are made from the stored floats only; FCount keeps values.size() and FZeros whether the
// series is zeros, which Range checks before it touches any block.
TChannelSummary::TChannelSummary(TSamples values)
    : FValues(values.Stored()), FCount(values.size()), FZeros(values.IsZeros()) {
    // The block count rounds up, so a final partial block gets its own summary.
    FBlocks.reserve((FValues.size() + kBlockSize - 1) / kBlockSize);
    for (std::size_t i = 0; i < FValues.size(); i += kBlockSize) {
        FBlocks.push_back(SummariseChunk(FValues.data() + i, std::min(kBlockSize, FValues.size() - i)));
    }
}

TBlockSummary TChannelSummary::Range(std::size_t first, std::size_t last) const {
    // last is clamped to the channel's size; an empty or reversed range returns a default summary.
    last = std::min(last, FCount);
    if (first >= last) return {};
    // A zero series answers from its count alone: Min and Max 0, the sums and sign counts left at
    // their defaults.
    if (FZeros) {
        TBlockSummary zeros;
        zeros.Count = static_cast<std::int64_t>(last - first);
        zeros.Min = zeros.Max = 0;
        return zeros;
    }
    // firstWhole is the first block starting at or after first, lastWhole the block holding last.
    // With blocks of 4, first 3 and last 13: firstWhole 1, lastWhole 3, so sample 3, blocks 1 and
    // 2 (samples 4 to 11), then sample 12 are merged.
    const std::size_t firstWhole = (first + kBlockSize - 1) / kBlockSize;
    const std::size_t lastWhole = last / kBlockSize;
    // No whole block inside, e.g. first 5 and last 7 with blocks of 4: every sample is read.
    if (firstWhole >= lastWhole) return Summarise(FValues.subspan(first, last - first));

    TBlockSummary s = Summarise(FValues.subspan(first, firstWhole * kBlockSize - first));
    for (std::size_t b = firstWhole; b < lastWhole; ++b) s.Merge(FBlocks[b]);
    // The head or the tail span is empty when first or last sits on a block boundary.
    s.Merge(Summarise(FValues.subspan(lastWhole * kBlockSize, last - lastWhole * kBlockSize)));
    return s;
}

// Times are cut to the length of the first channel's samples; the other channels keep their own
// sizes, which Range clamps to.
TRecordStats::TRecordStats(TTimes da, TSamples po, TSamples po2, TSamples po3)
    : FTimes(da.first(std::min(da.size(), po.size()))),
      FChannel{TChannelSummary(po), TChannelSummary(po2), TChannelSummary(po3)} {}

// Count is narrowed to 32 bits. Each average divides by its own count and is 0 when that count is
// 0. Beta is AvgP / (|AvgP| + |AvgN|): AvgP 3 and AvgN -1 give 0.75.
void FillBinData(const TBlockSummary &s, TBinData &Result) {
    Result.Count = static_cast<std::int32_t>(s.Count);
    Result.Min = s.Count > 0 ? s.Min : 0.0f;
    Result.Max = s.Count > 0 ? s.Max : 0.0f;
    Result.Avg = s.Count > 0 ? static_cast<float>(s.Sum / static_cast<double>(s.Count)) : 0.0f;
    Result.AvgP = s.CountP > 0 ? static_cast<float>(s.SumP / static_cast<double>(s.CountP)) : 0.0f;
    Result.AvgN = s.CountN > 0 ? static_cast<float>(s.SumN / static_cast<double>(s.CountN)) : 0.0f;
    const double denominator =
        std::fabs(static_cast<double>(Result.AvgP)) + std::fabs(static_cast<double>(Result.AvgN));
    Result.Beta = denominator > 0 ? static_cast<float>(Result.AvgP / denominator) : 0.0f;
}

std::pair<std::size_t, std::size_t> TRecordStats::Taken(bool Force, double viewMin, double viewMax) const {
    // Force takes every time index of the record and ignores the view.
    return Force ? std::pair<std::size_t, std::size_t>{0, FTimes.size()} : ViewIndexRange(FTimes, viewMin, viewMax);
}

void TRecordStats::MakeBins(int n, bool Force, double viewMin, double viewMax, TBinData &Result) const {
    // Only channels 0 to kChannels - 1 are accepted; any other n throws ERangeError.
    if (n < 0 || n >= kChannels) throw ERangeError();
    const auto [first, last] = Taken(Force, viewMin, viewMax);
    const TChannelSummary &channel = FChannel[n];
    // Only channel 3 (n == 2) gets zeros; an empty channel 1 or 2 goes to Range, which returns a
    // default summary.
    if (n == 2 && channel.size() == 0) {
        // A channel 3 without samples: each one in view counts as 0.
        FillBinData(TChannelSummary(TSamples::Zeros(last)).Range(first, last), Result);
        return;
    }
    FillBinData(channel.Range(first, last), Result);
}

void TRecordStats::MakeHistogram(int n, bool Force, double viewMin, double viewMax, THistogramRange range, double scale,
                                 THistogram &Result) const {
    if (n < 0 || n >= kChannels) throw ERangeError();
    const auto [first, last] = Taken(Force, viewMin, viewMax);
    // The -scale..+scale layout applies only to a finite positive scale; otherwise the data's
    // range is used.
    const bool onScale = range == THistogramRange::Scale && std::isfinite(scale) && scale > 0;
    const TChannelSummary &channel = FChannel[n];
    const bool zeros = channel.IsZeros() || (n == 2 && channel.size() == 0);
    if (zeros) {
        // Every sample in view is a 0 (of zeros not stored, or of a channel 3 without samples).
        const std::size_t end = channel.IsZeros() ? std::min(last, channel.size()) : last;
        // max keeps count at 0 when first lies beyond end.
        const auto count = static_cast<std::int64_t>(std::max(end, first) - first);
        // On a scale, iqr 0 makes the square-root rule set the bin count; otherwise a single bin
        // at 0, and an empty view gives an empty histogram.
        Result = onScale     ? HistogramLayout(-scale, scale, count, 0)
                 : count > 0 ? HistogramLayout(0, 0, count, 0)
                             : THistogram{};
        Result.Taken = count;
        // Every zero lands in the bin holding 0; none when 0 is outside the layout, as in the
        // empty histogram.
        const int bin = HistogramBinOf(Result, 0.0);
        if (bin >= 0) Result.Counts[static_cast<std::size_t>(bin)] = count;
        return;
    }
    // Both ends are clamped to the stored size, so a view past the data gives an empty span.
    const std::size_t from = std::min(first, channel.size());
    const std::span<const float> values = channel.Values().subspan(from, std::min(last, channel.size()) - from);
    // The summaries know the data's range without reading the view; only an
    // infinite sample leaves it to the histogram to find the finite ones.
    const TBlockSummary s = channel.Range(from, from + values.size());
    std::optional<std::pair<double, double>> known;
    // A NaN sample leaves a block's Min and Max untouched, so it does not spoil the known range;
    // only an all-NaN or infinite range falls back to FiniteRange.
    if (std::isfinite(s.Min) && std::isfinite(s.Max)) known = std::pair<double, double>{s.Min, s.Max};
    Result = velinta::MakeHistogram(values, range, scale, known);
}

int HistogramBinCount(double span, std::int64_t n, double iqr) {
    const auto clampBins = [](double bins) {
        if (!(bins >= kHistogramMinBins)) return kHistogramMinBins;  // NaN too
        if (bins >= kHistogramMaxBins) return kHistogramMaxBins;
        return static_cast<int>(bins);
    };
    const double samples = static_cast<double>(std::max<std::int64_t>(n, 0));
    // The Freedman–Diaconis width 2·IQR/∛n, e.g. span 10, iqr 1 and n 1000 give width 0.2 and 50
    // bins, before clamping.
    if (iqr > 0 && std::isfinite(iqr) && span > 0 && std::isfinite(span) && samples > 0) {
        return clampBins(std::ceil(span / (2 * iqr / std::cbrt(samples))));
    }
    // The square-root rule: n = 100 gives 10 bins, and n = 0 falls to kHistogramMinBins.
    return clampBins(std::ceil(std::sqrt(samples)));
}

// The quartiles come from an evenly strided sample of the view rather than
// from every sample: the cost stays fixed however long the view is, and a
// record that drifts is still sampled over its whole length.
double ApproximateIqr(std::span<const float> values) {
    // The stride rounds down, so the sample can reach kIqrSample + 1 points, as the reserve
    // allows; a short view takes every value.
    const std::size_t stride = std::max<std::size_t>(1, values.size() / kIqrSample);
    std::vector<float> sample;
    sample.reserve(std::min(values.size(), kIqrSample + 1));
    for (std::size_t i = 0; i < values.size(); i += stride) {
        if (std::isfinite(values[i])) sample.push_back(values[i]);
    }
    // Fewer than two finite points give an IQR of 0, which sends HistogramBinCount to the
    // square-root rule.
    if (sample.size() < 2) return 0;
    const auto at = [&](std::size_t k) {
        // nth_element reorders the sample, but each call selects over the whole vector, so the
        // second quartile is still correct.
        std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(k), sample.end());
        return static_cast<double>(sample[k]);
    };
    // Quartile positions are size/4 and 3·size/4: 8 points give the 3rd and 7th smallest (indices
    // 2 and 6).
    const double q1 = at(sample.size() / 4);
    const double q3 = at(sample.size() * 3 / 4);
    return q3 - q1;
}

THistogram HistogramLayout(double lo, double hi, std::int64_t n, double iqr) {
    THistogram h;
    // Non-finite or reversed bounds give an empty histogram: no bins, so HistogramBinOf returns -1
    // and CountIntoBins only adds to Taken.
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) return h;
    h.Min = lo;
    h.Max = hi;
    // Equal bounds get a single bin; otherwise HistogramBinCount decides.
    h.Counts.assign(lo == hi ? 1 : static_cast<std::size_t>(HistogramBinCount(hi - lo, n, iqr)), 0);
    return h;
}

int HistogramBinOf(const THistogram &h, double v) {
    // Values outside [Min, Max], and NaN, which fails both tests, belong to no bin.
    if (h.Counts.empty() || !(v >= h.Min && v <= h.Max)) return -1;
    if (h.Max == h.Min) return 0;
    const auto bins = static_cast<double>(h.Counts.size());
    const double k = std::floor((v - h.Min) * (bins / (h.Max - h.Min)));
    // Max itself would give index bins, so it is folded into the last bin: Min 0, Max 10, 5 bins
    // and v 10 give 5, then 4.
    return static_cast<int>(std::min(k, bins - 1));
}

void CountIntoBins(std::span<const float> values, THistogram &h) {
    // Taken counts every value passed, values outside the bins and NaN included, so the
    // percentages of HistogramBars are shares of all values.
    h.Taken += static_cast<std::int64_t>(values.size());
    const std::size_t bins = h.Counts.size();
    if (bins == 0) return;
    const double lo = h.Min;
    const double hi = h.Max;
    // A single bin of width 0 takes every value equal to lo: the scale only
    // has to stay finite.
    const double scale = hi > lo ? static_cast<double>(bins) / (hi - lo) : 0.0;
    const double last = static_cast<double>(bins - 1);
    const auto outside = static_cast<std::int32_t>(bins);  // an extra bin for NaN and what lies outside
    // Each count lane has bins + 1 slots; the extra slot collects outside values and is never
    // copied into Counts.
    const std::size_t stride = bins + 1;

    std::vector<std::int64_t> lanes(kCountLanes * stride, 0);
    std::array<std::int32_t, kIndexChunk> index;
    for (std::size_t from = 0; from < values.size(); from += kIndexChunk) {
        const std::size_t n = std::min(kIndexChunk, values.size() - from);
        const float *p = values.data() + from;
        for (std::size_t i = 0; i < n; ++i) {
            const double v = p[i];
            const bool in = v >= lo && v <= hi;  // false for NaN
            // The min with last puts hi into the last bin; with scale 0 every value equal to lo
            // maps to bin 0.
            const double x = in ? std::min((v - lo) * scale, last) : 0.0;
            index[i] = in ? static_cast<std::int32_t>(x) : outside;
        }
        std::size_t i = 0;
        for (; i + kCountLanes <= n; i += kCountLanes) {
            // Consecutive values go to different lanes, so four equal indices in a row increment
            // four separate counters.
            for (std::size_t j = 0; j < kCountLanes; ++j) ++lanes[j * stride + static_cast<std::size_t>(index[i + j])];
        }
        // The leftover values, fewer than kCountLanes, all go to lane 0.
        for (; i < n; ++i) ++lanes[static_cast<std::size_t>(index[i])];
    }
    for (std::size_t j = 0; j < kCountLanes; ++j) {
        for (std::size_t k = 0; k < bins; ++k) h.Counts[k] += lanes[j * stride + k];
    }
}

THistogram MakeHistogram(std::span<const float> values, THistogramRange range, double scale,
                         std::optional<std::pair<double, double>> dataRange) {
    const auto n = static_cast<std::int64_t>(values.size());
    THistogram h;
    if (range == THistogramRange::Scale && std::isfinite(scale) && scale > 0) {
        // Values beyond ±scale are counted in Taken but fall in no bin.
        h = HistogramLayout(-scale, scale, n, ApproximateIqr(values));
    } else if (const auto lohi = dataRange ? dataRange : FiniteRange(values)) {
        h = HistogramLayout(lohi->first, lohi->second, n, ApproximateIqr(values));
    }
    CountIntoBins(values, h);
    return h;
}

TStatLabels StatLabels(const TBinData &D, TDateTime Date, int DurHour, int DurMin, int DurSec, char decimalSeparator) {
    // A Date of 0 leaves time, date and duration empty, so those labels show only their captions.
    const bool dated = Date != 0;
    const std::string time = dated ? FormatDateTime("hh:nn:ss", Date) : std::string();
    const std::string date = dated ? FormatDateTime("dd.mm.yy", Date) : std::string();
    std::string duration;
    if (dated) {
        char buf[64];
        // Minutes and seconds get two digits, hours as many as they need: 1, 5, 7 gives "1:05:07".
        std::snprintf(buf, sizeof buf, "%d:%.2d:%.2d", DurHour, DurMin, DurSec);
        duration = buf;
    }
    const auto num = [&](float v) { return FormatFixed2(v, decimalSeparator); };

    TStatLabels t;
    // Labels 0 and 1 both show the time of Date.
    t.Label[0] = "Начало: " + time;
    t.Label[1] = "Время: " + time;
    t.Label[2] = "U: ";
    t.Label[3] = "max: " + num(D.Max);
    t.Label[4] = "Ср+: " + num(D.AvgP);
    t.Label[5] = "Дата: " + date;
    t.Label[6] = "Длит.: " + duration;
    t.Label[7] = "Ср: " + num(D.Avg);
    t.Label[8] = "min: " + num(D.Min);
    t.Label[9] = "Ср-: " + num(D.AvgN);
    t.Label[10] = "Beta: " + num(D.Beta);
    return t;
}

std::vector<THistogramBar> HistogramBars(const THistogram &h) {
    std::vector<THistogramBar> bars(h.Counts.size());
    const double width = h.Width();
    for (std::size_t k = 0; k < bars.size(); ++k) {
        // X is the bin's centre: Min 0 and width 2 give 1, 3, 5 and so on; Percent is the bin's
        // share of Taken.
        bars[k].X = h.Min + (static_cast<double>(k) + 0.5) * width;
        bars[k].Percent = h.Taken > 0 ? static_cast<double>(h.Counts[k]) / static_cast<double>(h.Taken) * 100.0 : 0.0;
    }
    return bars;
}

}  // namespace velinta
