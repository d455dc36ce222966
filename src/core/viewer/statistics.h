#pragma once

// Statistics row and histogram of the single shown channel over the view.
//
// How the window uses it:
//
//   // UpdateData, once per load (the summaries refer to the record's arrays):
//   FStats = TRecordStats(record.da, record.po, record.po2);
//
//   // DrawStats(Force):
//   TBinData D;
//   const int c = FChannels.ActiveChannelIndex();
//   if (c != -1) {
//       FStats.MakeBins(c, Force, viewMin, viewMax, D);
//       bars = HistogramBars(D);            // Chart2: x = 20k - 90, height in percent
//   }
//   const TStatLabels text = StatLabels(D, record.Date, record.DurHour, record.DurMin,
//                                       record.DurSec, QLocale().decimalPoint());
//   Label1->setText(text.Label[0]); ... Label11->setText(text.Label[10]);
//
// A refresh costs a binary search in `da` and a merge of per-block summaries:
// at most two partial blocks of samples are read, whatever the view.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/common/date_time.h"

namespace velinta {

inline constexpr int kHistogramBins = 10;
inline constexpr int kStatLabels = 11;

// Result of one statistics pass. The fields the pass leaves alone stay 0;
// Bins is empty until a pass ran.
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
    std::vector<std::int32_t> Bins;
    std::int32_t BinIndex = 0;
    float BinValue = 0;
    float Beta = 0;
};

// Bin of a value: trunc((v + 100) / 20) limited to 0..9, taken exactly: edges
// fall at -80, -60, ..., 80, so every negative value lies below bin 5; NaN
// lands in bin 0.
int HistogramBin(float value);

// Indices [first, last) of the samples whose time lies in [viewMin, viewMax],
// both ends included, in an ascending time axis.
std::pair<std::size_t, std::size_t> ViewIndexRange(std::span<const double> times, double viewMin, double viewMax);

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
    std::array<std::int64_t, kHistogramBins> Bins{};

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
    explicit TChannelSummary(std::span<const float> values);

    TBlockSummary Range(std::size_t first, std::size_t last) const;
    std::size_t size() const { return FValues.size(); }

private:
    std::span<const float> FValues;
    std::vector<TBlockSummary> FBlocks;
};

// Statistics over the record's channels 1 and 2 (channel 3 is not shown by
// the viewer: its samples count as 0). Keeps views of the record's arrays.
class TRecordStats {
public:
    TRecordStats() = default;
    TRecordStats(std::span<const double> da, std::span<const float> po, std::span<const float> po2);

    // One statistics pass over channel n (0-based): every sample when Force,
    // else the samples whose time lies in [viewMin, viewMax]. Sums are kept in
    // double and only the results are rounded to 32-bit floats, so a long
    // record averages right. Fills Count, Min, Max, Avg, AvgP, AvgN, Beta and
    // ten Bins; the other fields keep their values.
    void MakeBins(int n, bool Force, double viewMin, double viewMax, TBinData &Result) const;

private:
    std::span<const double> FTimes;  // cut to the samples of channel 1
    TChannelSummary FChannel[2];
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
    double X = 0;        // bin centre: 20k - 90
    double Percent = 0;  // share of the samples taken
};
// The ten bars of Chart2 (all 0 % when no sample was taken).
std::array<THistogramBar, kHistogramBins> HistogramBars(const TBinData &D);

}  // namespace velinta
