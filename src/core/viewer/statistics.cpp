#include "core/viewer/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/common/delphi_format.h"
#include "core/common/errors.h"

namespace velinta {

namespace {

// Lower edges of bins 1..9: a value at or above edge k lies in bin k or higher.
constexpr std::array<float, kHistogramBins - 1> kBinEdges = {-80, -60, -40, -20, 0, 20, 40, 60, 80};

// Lanes of the summary kernel: independent accumulators the compiler maps
// onto vector registers.
constexpr std::size_t kLanes = 8;

// Per-lane accumulators of the summary kernel.
struct TLanes {
    float mn[kLanes], mx[kLanes];
    double sum[kLanes], sumP[kLanes], sumN[kLanes];
    std::int32_t cntP[kLanes], cntN[kLanes];
    // ge[e][j]: samples of lane j at or above kBinEdges[e]
    std::int32_t ge[kBinEdges.size()][kLanes];
};

// One sample into lane j. Straight-line code with selects only, so that the
// lane loop below becomes vector instructions.
inline void Take(TLanes &a, std::size_t j, float v) {
    const double dv = v;
    a.mn[j] = v < a.mn[j] ? v : a.mn[j];
    a.mx[j] = v > a.mx[j] ? v : a.mx[j];
    a.sum[j] += dv;
    a.sumP[j] += v > 0 ? dv : 0.0;
    a.sumN[j] += v < 0 ? dv : 0.0;
    a.cntP[j] += v > 0;
    a.cntN[j] += v < 0;
    a.ge[0][j] += v >= kBinEdges[0];
    a.ge[1][j] += v >= kBinEdges[1];
    a.ge[2][j] += v >= kBinEdges[2];
    a.ge[3][j] += v >= kBinEdges[3];
    a.ge[4][j] += v >= kBinEdges[4];
    a.ge[5][j] += v >= kBinEdges[5];
    a.ge[6][j] += v >= kBinEdges[6];
    a.ge[7][j] += v >= kBinEdges[7];
    a.ge[8][j] += v >= kBinEdges[8];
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
        for (auto &edge : a.ge) edge[j] = 0;
    }
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t j = 0; j < kLanes; ++j) Take(a, j, p[i + j]);
    }
    for (; i < n; ++i) Take(a, 0, p[i]);

    TBlockSummary s;
    s.Count = static_cast<std::int64_t>(n);
    std::array<std::int64_t, kBinEdges.size()> atLeast{};
    for (std::size_t j = 0; j < kLanes; ++j) {
        s.Min = a.mn[j] < s.Min ? a.mn[j] : s.Min;
        s.Max = a.mx[j] > s.Max ? a.mx[j] : s.Max;
        s.Sum += a.sum[j];
        s.SumP += a.sumP[j];
        s.SumN += a.sumN[j];
        s.CountP += a.cntP[j];
        s.CountN += a.cntN[j];
        for (std::size_t e = 0; e < kBinEdges.size(); ++e) atLeast[e] += a.ge[e][j];
    }
    s.Bins[0] = s.Count - atLeast[0];
    for (std::size_t k = 1; k + 1 < kHistogramBins; ++k) s.Bins[k] = atLeast[k - 1] - atLeast[k];
    s.Bins[kHistogramBins - 1] = atLeast.back();
    return s;
}

}  // namespace

// The edges themselves, as the pass counts them: (v + 100) / 20 would round a
// tiny negative v up to the bin of 0.
int HistogramBin(float value) {
    int bin = 0;  // below -80, and NaN
    for (const float edge : kBinEdges) bin += value >= edge;
    return bin;
}

std::pair<std::size_t, std::size_t> ViewIndexRange(std::span<const double> times, double viewMin, double viewMax) {
    const auto first = std::lower_bound(times.begin(), times.end(), viewMin);
    const auto last = std::upper_bound(first, times.end(), viewMax);
    return {static_cast<std::size_t>(first - times.begin()), static_cast<std::size_t>(last - times.begin())};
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
    for (std::size_t k = 0; k < Bins.size(); ++k) Bins[k] += other.Bins[k];
}

TBlockSummary Summarise(std::span<const float> values) {
    TBlockSummary total;
    for (std::size_t i = 0; i < values.size(); i += TChannelSummary::kBlockSize) {
        const std::size_t n = std::min(TChannelSummary::kBlockSize, values.size() - i);
        total.Merge(SummariseChunk(values.data() + i, n));
    }
    return total;
}

TChannelSummary::TChannelSummary(std::span<const float> values) : FValues(values) {
    FBlocks.reserve((values.size() + kBlockSize - 1) / kBlockSize);
    for (std::size_t i = 0; i < values.size(); i += kBlockSize) {
        FBlocks.push_back(SummariseChunk(values.data() + i, std::min(kBlockSize, values.size() - i)));
    }
}

TBlockSummary TChannelSummary::Range(std::size_t first, std::size_t last) const {
    last = std::min(last, FValues.size());
    if (first >= last) return {};
    const std::size_t firstWhole = (first + kBlockSize - 1) / kBlockSize;
    const std::size_t lastWhole = last / kBlockSize;
    if (firstWhole >= lastWhole) return Summarise(FValues.subspan(first, last - first));

    TBlockSummary s = Summarise(FValues.subspan(first, firstWhole * kBlockSize - first));
    for (std::size_t b = firstWhole; b < lastWhole; ++b) s.Merge(FBlocks[b]);
    s.Merge(Summarise(FValues.subspan(lastWhole * kBlockSize, last - lastWhole * kBlockSize)));
    return s;
}

TRecordStats::TRecordStats(std::span<const double> da, std::span<const float> po, std::span<const float> po2)
    : FTimes(da.first(std::min(da.size(), po.size()))), FChannel{TChannelSummary(po), TChannelSummary(po2)} {}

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
    Result.Bins.assign(kHistogramBins, 0);
    for (std::size_t k = 0; k < kHistogramBins; ++k) Result.Bins[k] = static_cast<std::int32_t>(s.Bins[k]);
}

void TRecordStats::MakeBins(int n, bool Force, double viewMin, double viewMax, TBinData &Result) const {
    if (n < 0 || n > 2) throw ERangeError();
    auto [first, last] =
        Force ? std::pair<std::size_t, std::size_t>{0, FTimes.size()} : ViewIndexRange(FTimes, viewMin, viewMax);
    if (n == 2) {
        // Channel 3 has no samples in the viewer: each one in view counts as 0.
        TBlockSummary zeros;
        zeros.Count = static_cast<std::int64_t>(last - first);
        zeros.Min = zeros.Max = 0;
        zeros.Bins[HistogramBin(0.0f)] = zeros.Count;
        FillBinData(zeros, Result);
        return;
    }
    FillBinData(FChannel[n].Range(first, last), Result);
}

TStatLabels StatLabels(const TBinData &D, TDateTime Date, int DurHour, int DurMin, int DurSec, char decimalSeparator) {
    const bool dated = Date != 0;
    const std::string time = dated ? FormatDateTime("hh:nn:ss", Date) : std::string();
    const std::string date = dated ? FormatDateTime("dd.mm.yy", Date) : std::string();
    std::string duration;
    if (dated) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d:%.2d:%.2d", DurHour, DurMin, DurSec);
        duration = buf;
    }
    const auto num = [&](float v) { return FormatFixed2(v, decimalSeparator); };

    TStatLabels t;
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

std::array<THistogramBar, kHistogramBins> HistogramBars(const TBinData &D) {
    std::array<THistogramBar, kHistogramBins> bars;
    for (std::size_t k = 0; k < kHistogramBins; ++k) {
        bars[k].X = 20.0 * static_cast<double>(k) - 90.0;
        const double count = k < D.Bins.size() ? D.Bins[k] : 0;
        bars[k].Percent = D.Count > 0 ? count / D.Count * 100.0 : 0.0;
    }
    return bars;
}

}  // namespace velinta
