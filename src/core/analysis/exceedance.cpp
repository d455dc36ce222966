#include "core/analysis/exceedance.h"

#include <algorithm>
#include <limits>

namespace velinta {

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}  // namespace

std::size_t TSideExcursions::Longest() const {
    // Lengths within the time stamps' own resolution are equal: the earlier one stays.
    constexpr double kSameLength = 1e-5 / kSecondsPerDay;
    std::size_t best = kNoExcursion;
    double bestLength = 0;
    for (std::size_t i = 0; i < Excursions.size(); ++i) {
        const double length = Excursions[i].End - Excursions[i].Start;
        if (best == kNoExcursion || length > bestLength + kSameLength) {
            best = i;
            bestLength = length;
        }
    }
    return best;
}

TLevelCrossings::TLevelCrossings(std::span<const float> values, std::span<const double> times)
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

// Walks the samples one segment at a time, keeping the excursion that is open.
class TWalker {
public:
    TWalker(std::span<const float> values, std::span<const double> times, float level, TExceedance &out)
        : FV(values.data()), FT(times.data()), FLevel(level), FOut(out) {}

    // The run starts at sample i: on the side that sample is on.
    void Start(std::size_t i) {
        const float v = FV[i];
        if (v > FLevel) {
            Open(TSide::Above, FT[i], v);
        } else if (v < FLevel) {
            Open(TSide::Below, FT[i], v);
        }
    }

    TSide Side() const { return FSide; }

    // Samples known to lie on the open excursion's side: only its extreme can change.
    void Extend(float blockMin, float blockMax) {
        FExtreme = FSide == TSide::Above ? std::max(FExtreme, blockMax) : std::min(FExtreme, blockMin);
    }

    // The segment from sample i to sample i + 1.
    void Step(std::size_t i) {
        const float b = FV[i + 1];
        if (b > FLevel) {
            if (FSide == TSide::Above) {
                FExtreme = b > FExtreme ? b : FExtreme;
            } else if (FSide == TSide::Below) {
                const double t = Crossing(i);
                Close(t);
                Open(TSide::Above, t, b);
            } else {
                Open(TSide::Above, FT[i], b);  // leaves the level at sample i
            }
        } else if (b < FLevel) {
            if (FSide == TSide::Below) {
                FExtreme = b < FExtreme ? b : FExtreme;
            } else if (FSide == TSide::Above) {
                const double t = Crossing(i);
                Close(t);
                Open(TSide::Below, t, b);
            } else {
                Open(TSide::Below, FT[i], b);
            }
        } else if (FSide != TSide::None) {
            Close(FT[i + 1]);  // reaches the level at sample i + 1
        }
    }

    void Finish(std::size_t last) {
        if (FSide != TSide::None) Close(FT[last]);
    }

private:
    // Where the line from sample i to sample i + 1, on opposite sides, meets the level.
    double Crossing(std::size_t i) const {
        const double a = FV[i];
        const double b = FV[i + 1];
        const double share = (a - static_cast<double>(FLevel)) / (a - b);
        return FT[i] + (FT[i + 1] - FT[i]) * share;
    }

    void Open(TSide side, double t, float v) {
        FSide = side;
        FStart = t;
        FExtreme = v;
    }

    void Close(double t) {
        TSideExcursions &side = FSide == TSide::Above ? FOut.Above : FOut.Below;
        FSide = TSide::None;
        // A stretch of no time (a run of one sample, or repeated time stamps) is no excursion.
        if (!(t > FStart)) return;
        side.Excursions.push_back({FStart, t, FExtreme});
        side.Seconds += (t - FStart) * kSecondsPerDay;
    }

    const float *FV;
    const double *FT;
    float FLevel;
    TExceedance &FOut;
    TSide FSide = TSide::None;
    double FStart = 0;
    float FExtreme = 0;
};

}  // namespace

TExceedance TLevelCrossings::Compute(std::size_t first, std::size_t last, double level) const {
    TExceedance out;
    out.Level = level;
    last = std::min(last, FValues.size());
    if (first >= last || last - first < 2) return out;
    out.SpanSeconds = (FTimes[last - 1] - FTimes[first]) * kSecondsPerDay;

    const float l = static_cast<float>(level);
    TWalker walk(FValues, FTimes, l, out);
    walk.Start(first);
    std::size_t i = first;
    while (i + 1 < last) {
        // At a block's first sample, a block wholly on the open side is passed over whole.
        if (i % kBlockSize == 0 && i + kBlockSize <= last) {
            const TBlock &block = FBlocks[i / kBlockSize];
            if ((block.Min > l && walk.Side() == TSide::Above) || (block.Max < l && walk.Side() == TSide::Below)) {
                walk.Extend(block.Min, block.Max);
                i += kBlockSize - 1;
            }
        }
        // Sample by sample up to the next block's first sample.
        const std::size_t stop = std::min(last - 1, (i / kBlockSize + 1) * kBlockSize);
        for (; i < stop; ++i) walk.Step(i);
    }
    walk.Finish(last - 1);
    return out;
}

std::vector<TExceedance> TLevelCrossings::Compute(std::size_t first, std::size_t last,
                                                  std::span<const double> levels) const {
    std::vector<TExceedance> out;
    out.reserve(levels.size());
    for (const double level : levels) out.push_back(Compute(first, last, level));
    return out;
}

TExceedance ComputeExceedance(std::span<const float> values, std::span<const double> times, std::size_t first,
                              std::size_t last, double level) {
    return TLevelCrossings(values, times).Compute(first, last, level);
}

}  // namespace velinta
