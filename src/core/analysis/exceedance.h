#pragma once

// Time beyond a level: how long, how often and how far one channel was above
// or below a level line, over a run of its samples.
//
// Between two samples the signal is taken as the straight line joining them,
// so a crossing falls where that line meets the level. A sample exactly at the
// level is on neither side: a flat stretch at the level counts as neither time
// above nor time below, and a signal that touches the level and turns back
// ends one excursion there and starts the next. The level is compared at the
// samples' own precision (as a 32-bit float), so a level typed as 0.1 equals a
// sample stored as 0.1.
//
// How the window, the command line and the report use it:
//
//   const TLevelCrossings crossings(record.po, record.da);       // one pass: block extremes
//   const auto [first, last] = ViewIndexRange(record.da, viewMin, viewMax);  // or 0, size
//   for (const TExceedance &e : crossings.Compute(first, last, levels)) {
//       e.Above.Seconds, e.Below.Seconds, e.SpanSeconds            // totals
//       e.Above.Excursions[i].Start/End (record times), .Extreme   // the table
//       e.Above.Longest()                                          // index or kNoExcursion
//   }
//   // A report's summary: counts, totals and the longest, no lists.
//   ComputeLevelLines(record, lines, from, to, TExcursionDetail::Summary);
//
// Most of a long record lies wholly on one side of a level: such blocks of
// samples are judged from their extremes alone, so the samples near the level
// decide the cost, not the record's length.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/common/date_time.h"
#include "core/data/loaded_record.h"

namespace velinta {

// One stretch of time the signal spent on one side of a level: from a crossing
// (or the first sample of the run) to the next crossing (or the last sample).
struct TExcursion {
    double Start = 0;  // record times (TDateTime days)
    double End = 0;
    float Extreme = 0;  // the highest sample of an excursion above, the lowest of one below

    double Seconds() const { return (End - Start) * kSecondsPerDay; }
    bool operator==(const TExcursion &) const = default;
};

inline constexpr std::size_t kNoExcursion = static_cast<std::size_t>(-1);

// What a computation keeps of the excursions: every one, or only their count, total and
// longest. A signal that hovers about a level has millions; a summary of them needs no list.
enum class TExcursionDetail { All, Summary };

// The excursions to one side of a level, in time order.
class TSideExcursions {
public:
    double Seconds = 0;                  // their total length
    std::vector<TExcursion> Excursions;  // every one; empty for a summary

    std::size_t Count() const { return FCount; }
    // The longest (the earliest of those within 10 µs of it), also in a summary; none without any.
    const std::optional<TExcursion> &LongestExcursion() const { return FLongest; }
    // Its index in Excursions, or kNoExcursion (none, or a summary).
    std::size_t Longest() const { return FLongestIndex; }

    // Counts one more excursion (its extreme asked for only when it is kept or the longest), and
    // keeps it in Excursions unless this is a summary.
    template <class TExtreme>
    void Add(double start, double end, TExtreme extreme, TExcursionDetail detail);

private:
    std::size_t FCount = 0;
    std::optional<TExcursion> FLongest;
    std::size_t FLongestIndex = kNoExcursion;
};

template <class TExtreme>
void TSideExcursions::Add(double start, double end, TExtreme extreme, TExcursionDetail detail) {
    // Lengths within the time stamps' own resolution are equal: the earlier one stays.
    constexpr double kSameLength = 1e-5 / kSecondsPerDay;
    const bool longest = !FLongest || end - start > FLongest->End - FLongest->Start + kSameLength;
    Seconds += (end - start) * kSecondsPerDay;
    if (detail == TExcursionDetail::All) {
        Excursions.push_back({start, end, extreme()});
        if (longest) {
            FLongest = Excursions.back();
            FLongestIndex = Excursions.size() - 1;
        }
    } else if (longest) {
        FLongest = TExcursion{start, end, extreme()};
    }
    ++FCount;
}

struct TExceedance {
    double Level = 0;
    // From the run's first sample to its last: what the sides' shares are of.
    // Time at the level itself is the part of it that neither side has.
    double SpanSeconds = 0;
    TSideExcursions Above;
    TSideExcursions Below;
};

// One channel's samples over their time axis, with the extremes of each block
// of kBlockSize samples. Keeps views of both arrays: they must outlive this
// object unchanged. Only the samples that have a time stamp are looked at.
class TLevelCrossings {
public:
    static constexpr std::size_t kBlockSize = 1024;
    // Several levels take turns over stretches of this many samples, so that each stretch is
    // read from memory once for all of them.
    static constexpr std::size_t kStretch = 64 * kBlockSize;

    TLevelCrossings(std::span<const float> values, TTimes times);

    // The samples [first, last) against one level or several; indices beyond
    // the samples are cut off. Fewer than two samples give no time at all.
    TExceedance Compute(std::size_t first, std::size_t last, double level,
                        TExcursionDetail detail = TExcursionDetail::All) const;
    std::vector<TExceedance> Compute(std::size_t first, std::size_t last, std::span<const double> levels,
                                     TExcursionDetail detail = TExcursionDetail::All) const;

    std::size_t size() const { return FValues.size(); }

    // A block's extremes; NaN for both when it holds a NaN.
    struct TBlock {
        float Min;
        float Max;
    };

private:
    std::span<const float> FValues;
    TTimes FTimes;
    std::vector<TBlock> FBlocks;  // whole blocks only
};

// The whole job for one level, block extremes included.
TExceedance ComputeExceedance(std::span<const float> values, TTimes times, std::size_t first, std::size_t last,
                              double level);

// The times to show an excursion between: a quarter of its length more on each side, and at
// least kExcursionContextPeriods sample periods, so that the crossings show with their
// neighbourhood.
inline constexpr double kExcursionContextPeriods = 10;
std::pair<double, double> ExcursionView(const TExcursion &e, double samplePeriodSeconds);

// A level line to measure (a vizier): a channel of the record, 0-based, and its level.
struct TLevelLine {
    int Channel = 0;
    double Level = 0;
    bool operator==(const TLevelLine &) const = default;
};

struct TLevelLineResult {
    TLevelLine Line;
    TExceedance Result;
};

// Every line over the record's samples whose time lies in [from, to] (both ends in), in the
// lines' order; each channel's block extremes are built once. A line of a channel without
// samples (or outside 0..2) gets no time at all.
std::vector<TLevelLineResult> ComputeLevelLines(const TRecordSamples &record, std::span<const TLevelLine> lines,
                                                double from, double to,
                                                TExcursionDetail detail = TExcursionDetail::All);

}  // namespace velinta
