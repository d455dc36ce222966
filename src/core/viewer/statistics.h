#pragma once

// Statistics row and histogram of the single shown channel over the view.
//
// Who calls it: TViewModel builds a TRecordStats once per record taken; the
// view controller's statistics refresh asks it for the bins of the single
// shown channel over the view (MakeBins), fills the histogram only while it
// is shown (MakeHistogram), and turns the bins into the statistics row's
// texts with StatLabels.
//
// A statistics refresh costs a binary search in `da` and a merge of per-block
// summaries: at most two partial blocks of samples are read, whatever the
// view. The histogram's bins depend on the range, so it reads the view whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/common/channel_samples.h"
#include "core/common/date_time.h"
#include "core/common/time_axis.h"

namespace velinta {

inline constexpr int kStatLabels = 11;

// Result of one statistics pass. The fields the pass leaves alone stay 0.
struct TBinData {
    float Min = 0;
    float Max = 0;
    float Value = 0;
    std::int32_t Count = 0;
    std::int32_t CountP = 0;
    std::int32_t CountN = 0;
    float Sum = 0;
    float SumP = 0;
    float SumN = 0;
    float Avg = 0;
    float AvgP = 0;
    float AvgN = 0;
    double d = 0;
    float Beta = 0;
};

// Indices [first, last) of the samples whose time lies in [viewMin, viewMax],
// both ends included, in an ascending time axis.
std::pair<std::size_t, std::size_t> ViewIndexRange(TTimes times, double viewMin, double viewMax);

// What one block of samples contributes; blocks merge without loss.
struct TBlockSummary {
    std::int64_t Count = 0;
    std::int64_t CountP = 0;
    std::int64_t CountN = 0;
    float Min = std::numeric_limits<float>::infinity();
    float Max = -std::numeric_limits<float>::infinity();
    double Sum = 0;
    double SumP = 0;
    double SumN = 0;

    void Merge(const TBlockSummary &other);
};

// One branch-free pass over a run of samples.
TBlockSummary Summarise(std::span<const float> values);

// Per-block summaries of one channel, built once per load, so that the
// statistics of any index range read at most two partial blocks.
class TChannelSummary {
public:
    static constexpr std::size_t kBlockSize = 4096;

    TChannelSummary() = default;
    // Keeps a view of `values`: they must outlive this object unchanged.
    explicit TChannelSummary(TSamples values);

    TBlockSummary Range(std::size_t first, std::size_t last) const;
    std::size_t size() const { return FCount; }
    // Zeros the record does not store: Values() is empty.
    bool IsZeros() const { return FZeros; }
    std::span<const float> Values() const { return FValues; }

private:
    std::span<const float> FValues;
    std::size_t FCount = 0;
    bool FZeros = false;
    std::vector<TBlockSummary> FBlocks;
};

// Where the histogram's bins lie: over the data in view, or over the
// channel's vertical scale -s..+s.
enum class THistogramRange : std::uint8_t { Data, Scale };

inline constexpr int kHistogramMinBins = 10;
inline constexpr int kHistogramMaxBins = 200;

// Equal bins over [Min, Max]: a value v lies in bin floor((v - Min) / width),
// Max itself in the last bin. Min == Max is a single bin holding that value.
// No bins at all when the range is unknown (no finite sample in view).
struct THistogram {
    double Min = 0;
    double Max = 0;
    std::vector<std::int64_t> Counts;
    // Samples taken, also those in no bin (NaN, or outside a scale range):
    // the bars are percent of these.
    std::int64_t Taken = 0;

    double Width() const { return Counts.empty() ? 0 : (Max - Min) / static_cast<double>(Counts.size()); }
};

// How many bins suit n samples over a span: Freedman-Diaconis
// (width 2 * iqr / cbrt(n)), or sqrt(n) when the interquartile range is 0 or
// unknown; never fewer than kHistogramMinBins nor more than kHistogramMaxBins.
int HistogramBinCount(double span, std::int64_t n, double iqr);

// Interquartile range of the finite values, estimated from at most
// kIqrSample of them taken at an even stride; 0 with fewer than two.
inline constexpr std::size_t kIqrSample = 4096;
double ApproximateIqr(std::span<const float> values);

// Empty bins over [lo, hi] laid out for n samples (see HistogramBinCount);
// a single bin when lo == hi, none when the range is not finite or reversed.
THistogram HistogramLayout(double lo, double hi, std::int64_t n, double iqr);

// The bin of v, or -1 for NaN, a value outside [Min, Max] or no bins.
int HistogramBinOf(const THistogram &h, double v);

// Adds the values to h's bins and to Taken; NaN and values outside the range
// are taken but counted in no bin.
void CountIntoBins(std::span<const float> values, THistogram &h);

// The histogram of a run of values over their own finite range (`dataRange` when the caller
// knows it already), or over -scale..+scale.
THistogram MakeHistogram(std::span<const float> values, THistogramRange range, double scale,
                         std::optional<std::pair<double, double>> dataRange = std::nullopt);

// Statistics over the record's three channels. A channel 3 without samples
// (every record but UVK) counts each sample in view as 0. Keeps views of the
// record's arrays.
class TRecordStats {
public:
    static constexpr int kChannels = 3;

    TRecordStats() = default;
    TRecordStats(TTimes da, TSamples po, TSamples po2, TSamples po3);

    // One statistics pass over channel n (0-based): every sample when Force,
    // else the samples whose time lies in [viewMin, viewMax]. Sums are kept in
    // double and only the results are rounded to 32-bit floats, so a long
    // record averages right. Fills Count, Min, Max, Avg, AvgP, AvgN and Beta;
    // the other fields keep their values.
    void MakeBins(int n, bool Force, double viewMin, double viewMax, TBinData &Result) const;

    // The histogram of channel n over the same samples: its range from their
    // smallest and largest value, or -scale..+scale (the data's range again
    // when scale is not a positive number). Reads every sample in view.
    void MakeHistogram(int n, bool Force, double viewMin, double viewMax, THistogramRange range, double scale,
                       THistogram &Result) const;

private:
    std::pair<std::size_t, std::size_t> Taken(bool Force, double viewMin, double viewMax) const;

    TTimes FTimes;  // cut to the samples of channel 1
    TChannelSummary FChannel[kChannels];
};

// Turns merged sums into the result fields of a pass.
void FillBinData(const TBlockSummary &s, TBinData &Result);

// Everything the statistics row shows, Label1 to Label11 at indices 0 to 10.
struct TStatLabels {
    std::array<std::string, kStatLabels> Label;
};

// The row's texts: D's statistics with two decimals and the given decimal
// separator, the record's start date and time, and its duration; with no
// start date (0) the date, time and duration stay empty.
TStatLabels StatLabels(const TBinData &D, TDateTime Date, int DurHour, int DurMin, int DurSec, char decimalSeparator);

struct THistogramBar {
    double X = 0;        // bin centre
    double Percent = 0;  // share of the samples taken
};
// The bars of Chart2, one per bin (all 0 % when no sample was taken).
std::vector<THistogramBar> HistogramBars(const THistogram &h);

}  // namespace velinta
