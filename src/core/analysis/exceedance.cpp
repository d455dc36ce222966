#include "core/analysis/exceedance.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/viewer/statistics.h"

namespace velinta {

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}  // namespace

TLevelCrossings::TLevelCrossings(std::span<const float> values, TTimes times)
    : FValues(values.first(std::min(values.size(), times.size()))), FTimes(times.first(FValues.size())) {
    FBlocks.resize(FValues.size() / kBlockSize);
    for (std::size_t k = 0; k < FBlocks.size(); ++k) {
        const float *v = FValues.data() + k * kBlockSize;
        float lo = v[0];
        float hi = v[0];
        bool nan = false;
        // Plain selects, so that the compiler turns the loop into vector min and max.
        for (std::size_t i = 0; i < kBlockSize; ++i) {
            lo = v[i] < lo ? v[i] : lo;
            hi = v[i] > hi ? v[i] : hi;
            nan |= v[i] != v[i];
        }
        // A NaN sample counts as at the level, so its block is never passed over whole.
        FBlocks[k] = nan ? TBlock{kNaN, kNaN} : TBlock{lo, hi};
    }
}

namespace {

enum class TSide { None, Above, Below };

// Samples [first, last) against one level, in steps that each end at a limit, so that several
// levels can take turns over a stretch of samples while it is in the cache. Between steps the
// state is the sample reached (j) and the excursion open there.
class TLevelScan {
public:
    using TBlock = TLevelCrossings::TBlock;
    static constexpr std::size_t kBlock = TLevelCrossings::kBlockSize;

    TLevelScan(std::span<const float> values, TTimes times, std::span<const TBlock> blocks, std::size_t first,
               std::size_t last, double level, TExcursionDetail detail, TExceedance &out)
        : FV(values.data()),
          FT(times),
          FBlocks(blocks.data()),
          FLast(last),
          FLevel(static_cast<float>(level)),
          FDetail(detail),
          FOut(out),
          FJ(first) {
        const float v = FV[first];
        if (v > FLevel) {
            Open(TSide::Above, FT[first], first);
        } else if (v < FLevel) {
            Open(TSide::Below, FT[first], first);
        }
    }

    // Walks on until sample limit - 1 (limit <= last) is reached.
    void Run(std::size_t limit) {
        while (FJ + 1 < limit) {
            std::size_t k = 0;
            if (FSide == TSide::Above) {
                k = Find(
                    FJ + 1, limit, [l = FLevel](float v) { return !(v > l); },
                    [l = FLevel](const TBlock &b) { return b.Min > l; });
                if (k < limit) {
                    if (FV[k] < FLevel) {
                        const double t = Crossing(k - 1);
                        Close(t, k);
                        Open(TSide::Below, t, k);
                    } else {
                        Close(FT[k], k);  // reaches the level (or a NaN) at sample k
                    }
                }
            } else if (FSide == TSide::Below) {
                k = Find(
                    FJ + 1, limit, [l = FLevel](float v) { return !(v < l); },
                    [l = FLevel](const TBlock &b) { return b.Max < l; });
                if (k < limit) {
                    if (FV[k] > FLevel) {
                        const double t = Crossing(k - 1);
                        Close(t, k);
                        Open(TSide::Above, t, k);
                    } else {
                        Close(FT[k], k);
                    }
                }
            } else {
                k = Find(
                    FJ + 1, limit, [l = FLevel](float v) { return v > l || v < l; },
                    [l = FLevel](const TBlock &b) { return b.Min == l && b.Max == l; });
                // Leaves the level after sample k - 1.
                if (k < limit) Open(FV[k] > FLevel ? TSide::Above : TSide::Below, FT[k - 1], k);
            }
            FJ = k < limit ? k : limit - 1;
        }
    }

    void Finish() {
        if (FSide != TSide::None) Close(FT[FLast - 1], FLast);
    }

private:
    // The first sample in [k, limit) that `stops`, or limit. A whole block that `passes`
    // (judged by its extremes) is stepped over; elsewhere the samples are tested a group at a
    // time, in a loop without an early exit that the compiler can vectorise.
    template <class TStops, class TPasses>
    std::size_t Find(std::size_t k, std::size_t limit, TStops stops, TPasses passes) const {
        constexpr std::size_t kGroup = 16;
        while (k < limit) {
            if (k % kBlock == 0 && k + kBlock <= limit && passes(FBlocks[k / kBlock])) {
                k += kBlock;
                continue;
            }
            const std::size_t stop = std::min(limit, (k / kBlock + 1) * kBlock);
            for (; k + kGroup <= stop; k += kGroup) {
                unsigned any = 0;
                for (std::size_t q = 0; q < kGroup; ++q) any |= stops(FV[k + q]) ? 1u : 0u;
                if (any != 0) break;
            }
            for (; k < stop; ++k) {
                if (stops(FV[k])) return k;
            }
        }
        return limit;
    }

    // Where the line from sample i to sample i + 1, on opposite sides, meets the level.
    double Crossing(std::size_t i) const {
        const double a = FV[i];
        const double b = FV[i + 1];
        const double share = (a - static_cast<double>(FLevel)) / (a - b);
        return FT[i] + (FT[i + 1] - FT[i]) * share;
    }

    void Open(TSide side, double t, std::size_t from) {
        FSide = side;
        FStart = t;
        FFrom = from;
    }

    // Ends the open excursion at time t; its samples are [FFrom, end).
    void Close(double t, std::size_t end) {
        const TSide side = FSide;
        FSide = TSide::None;
        // A stretch of no time (a run of one sample, or repeated time stamps) is no excursion.
        if (!(t > FStart)) return;
        TSideExcursions &out = side == TSide::Above ? FOut.Above : FOut.Below;
        const std::size_t from = FFrom;
        out.Add(
            FStart, t, [&] { return side == TSide::Above ? Max(from, end) : Min(from, end); }, FDetail);
    }

    // The extremes of samples [s, e), all on one side of the level (so none is NaN), with whole
    // blocks read from their extremes.
    float Max(std::size_t s, std::size_t e) const {
        float m = FV[s];
        for (; s < e && s % kBlock != 0; ++s) m = FV[s] > m ? FV[s] : m;
        for (; s + kBlock <= e; s += kBlock) m = std::max(m, FBlocks[s / kBlock].Max);
        for (; s < e; ++s) m = FV[s] > m ? FV[s] : m;
        return m;
    }
    float Min(std::size_t s, std::size_t e) const {
        float m = FV[s];
        for (; s < e && s % kBlock != 0; ++s) m = FV[s] < m ? FV[s] : m;
        for (; s + kBlock <= e; s += kBlock) m = std::min(m, FBlocks[s / kBlock].Min);
        for (; s < e; ++s) m = FV[s] < m ? FV[s] : m;
        return m;
    }

    const float *FV;
    TTimes FT;
    const TBlock *FBlocks;
    std::size_t FLast;
    float FLevel;
    TExcursionDetail FDetail;
    TExceedance &FOut;
    std::size_t FJ;  // the sample reached; the open side is its side
    TSide FSide = TSide::None;
    double FStart = 0;      // the open excursion's start time
    std::size_t FFrom = 0;  // and its first sample
};

}  // namespace

TExceedance TLevelCrossings::Compute(std::size_t first, std::size_t last, double level, TExcursionDetail detail) const {
    std::vector<TExceedance> out = Compute(first, last, std::span<const double>(&level, 1), detail);
    return std::move(out.front());
}

std::vector<TExceedance> TLevelCrossings::Compute(std::size_t first, std::size_t last, std::span<const double> levels,
                                                  TExcursionDetail detail) const {
    std::vector<TExceedance> out(levels.size());
    for (std::size_t k = 0; k < levels.size(); ++k) out[k].Level = levels[k];
    last = std::min(last, FValues.size());
    if (first >= last || last - first < 2) return out;
    for (TExceedance &e : out) e.SpanSeconds = (FTimes[last - 1] - FTimes[first]) * kSecondsPerDay;

    std::vector<TLevelScan> scans;
    scans.reserve(levels.size());
    for (std::size_t k = 0; k < levels.size(); ++k) {
        scans.emplace_back(FValues, FTimes, FBlocks, first, last, levels[k], detail, out[k]);
    }
    for (std::size_t limit = first; limit < last;) {
        limit = std::min(last, (limit / kStretch + 1) * kStretch);
        for (TLevelScan &scan : scans) scan.Run(limit);
    }
    for (TLevelScan &scan : scans) scan.Finish();
    return out;
}

TExceedance ComputeExceedance(std::span<const float> values, TTimes times, std::size_t first, std::size_t last,
                              double level) {
    return TLevelCrossings(values, times).Compute(first, last, level);
}

std::pair<double, double> ExcursionView(const TExcursion &e, double samplePeriodSeconds) {
    const double margin =
        std::max(0.25 * (e.End - e.Start), kExcursionContextPeriods * samplePeriodSeconds / kSecondsPerDay);
    return {e.Start - margin, e.End + margin};
}

std::vector<TLevelLineResult> ComputeLevelLines(const TRecordSamples &record, std::span<const TLevelLine> lines,
                                                double from, double to, TExcursionDetail detail) {
    std::vector<TLevelLineResult> out(lines.size());
    const auto [first, last] = ViewIndexRange(record.da, from, to);
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<double> levels;
        std::vector<std::size_t> at;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            out[k].Line = lines[k];
            out[k].Result.Level = lines[k].Level;
            if (lines[k].Channel != channel) continue;
            levels.push_back(lines[k].Level);
            at.push_back(k);
        }
        if (levels.empty() || ChannelSamples(record, channel).empty()) continue;
        TSampleVector zeros;
        const std::span<const float> values = ChannelArray(record, channel, zeros);
        const TLevelCrossings crossings(values, record.da);
        std::vector<TExceedance> results = crossings.Compute(first, last, levels, detail);
        for (std::size_t j = 0; j < at.size(); ++j) out[at[j]].Result = std::move(results[j]);
    }
    return out;
}

}  // namespace velinta
