#pragma once

// Level-of-detail ladder of one channel: progressively thinned copies of the
// channel's line, built once per loaded record and chosen anew before every
// repaint so that about kTargetVisiblePoints points are drawn.
//
// Who calls it: TViewModel::MakeLOD builds one ladder per channel when a
// record is taken (or when level-of-detail drawing is switched on), and
// TViewModel::DoDoLOD picks one rung per channel from the visible fraction of
// the record after every change of the view; the series painter then asks the
// ladder for the rung's points around the view (Section) and draws those that
// fall in it (VisibleIndexRange).
//
// The ladder refers to no sample memory: it holds indices only, so it stays
// valid exactly as long as the record's arrays are not replaced. Only the
// coarse rungs are kept, within an eighth of the channel's sample bytes; the
// fine ones (a few samples per group, chosen only when the view holds few
// samples) are known by their point counts and formed from the samples for the
// part in view when drawn.
//
//   TLODSeries lod = MakeLOD(values, n, true);
//   int level = DoDoLOD(lod, visibleFraction, true);
//   std::span<const std::uint32_t> points = lod.Section(values, level, first, last, buffer);

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/common/channel_samples.h"
#include "core/common/sample_vector.h"
#include "core/common/time_axis.h"

namespace velinta {

inline constexpr int kLODLevels = 10;
inline constexpr double kTargetVisiblePoints = 4000.0;
inline constexpr double kInitialBestDistance = 1000000.0;

// Sample indices of a level; sized once, never zero-filled.
using TIndexVector = std::vector<std::uint32_t, SampleAllocator<std::uint32_t>>;

// The instruction sets the ladder's build may use, each with those before
// it. The build takes the best the processor has, up to the one asked for;
// all give the same ladder (tests ask for each to check every path).
enum class TLODKernels { Scalar, SSE2, AVX2, AVX512 };

// The stored levels of a channel take at most its sample bytes over this.
inline constexpr std::size_t kLODStoreShare = 8;
// A store budget that keeps every level (the reference the others are checked against).
inline constexpr std::size_t kLODStoreEveryLevel = static_cast<std::size_t>(-1);

// One thinned copy of a channel. The source is cut from its first sample on
// into groups of GroupSize samples (the last one may be shorter); each group
// is replaced by its first sample, the one with the smallest value, the one
// with the largest value and its last sample, each once and in time order.
// Among equal extremes the earliest sample is kept; NaN is never an extreme.
struct TLODLevel {
    std::size_t DisplayedPointCount = 0;  // trunc(N / 2^i)
    std::size_t GroupSize = 0;            // round(4 * source size / DisplayedPointCount); 0 when empty
    std::size_t PointCount = 0;           // kept samples of the whole source, stored or not
    // Whether Index holds the level. A level that is not stored keeps Index
    // empty; TLODSeries::Section forms the part of it that is asked for.
    bool Stored = true;
    // Ascending indices of the kept samples, in the ladder's Store.
    std::span<const std::uint32_t> Index;
};

// The ladder of one channel. Levels[0] stands for the full-resolution
// series (its Index stays empty: the source itself is drawn).
struct TLODSeries {
    std::size_t SourceCount = 0;
    TLODKernels Kernels = TLODKernels::Scalar;  // those the build ran; Section forms levels with the same
    std::vector<TLODLevel> Levels;
    // The stored levels' indices, one block: the levels' Index refer to it,
    // so a ladder moves but is not copied.
    TIndexVector Store;
    // The ladder of zeros that are not stored: all equal, so each group keeps
    // its first and its last sample (the earliest of equal extremes is the
    // first). No level is stored and none needs the samples to be formed.
    bool Zeros = false;

    TLODSeries() = default;
    TLODSeries(TLODSeries &&) noexcept = default;
    TLODSeries &operator=(TLODSeries &&) noexcept = default;
    TLODSeries(const TLODSeries &) = delete;
    TLODSeries &operator=(const TLODSeries &) = delete;

    int LevelCount() const { return static_cast<int>(Levels.size()); }
    // Number of points the level draws over the whole record.
    std::size_t PointCount(int level) const;
    // Bytes the stored levels hold (Store's room, as allocated).
    std::size_t StoredBytes() const;

    // The points of level `level` (1..LevelCount() - 1) in the whole groups
    // that hold the samples firstSample..lastSample: the very run of indices
    // the whole level holds there, so that VisibleIndexRange over it finds
    // the same points and neighbours as over the whole level when the range
    // reaches from the sample before a view to the one after it. A stored
    // level gives its own memory; one that is not is formed from `values`
    // (the samples the ladder was built from) in `buffer`, which the caller
    // keeps for the next time. Valid until the next call with `buffer` or
    // until the ladder goes. Empty for an empty level or a range past the
    // source; lastSample is cut to the source. Throws ERangeError for a level
    // outside 1..LevelCount() - 1, or for `values` of another length than
    // the source where the level is to be formed.
    std::span<const std::uint32_t> Section(std::span<const float> values, int level, std::size_t firstSample,
                                           std::size_t lastSample, std::vector<std::uint32_t> &buffer) const;
};

// Display count of level i for a record of n samples: trunc(n / 2^i).
std::size_t LODDisplayedPointCount(std::size_t n, int level);
// Samples per group for a source of `sourceCount` samples and display count
// p > 0: 4 * sourceCount / p rounded to the nearest integer (ties to even).
std::size_t LODGroupSize(std::size_t sourceCount, std::size_t p);

// Room the stored levels of a channel of `sampleCount` samples may take:
// kLODStoreShare-th of the samples' bytes.
std::size_t LODStoreBudget(std::size_t sampleCount);
// Room level storage reserves for a level: four indices per group.
std::size_t LODLevelCapacityBytes(std::size_t sampleCount, std::size_t groupSize);

// Builds the ladder of one channel: kLODLevels levels when `downsampling`
// is on, else only level 0. `n` is the sample count of channel 1, which sets
// the display counts of every channel. About one pass over `values`: where the
// groups of a level are whole multiples of those of a finer level, the level
// is formed from the finer level's group extremes instead of the samples.
// Levels are stored coarsest first while their room (LODLevelCapacityBytes)
// adds up to no more than `storeBytes`; the finer ones are only counted.
// Throws ERangeError for a source that 32-bit indices cannot address.
TLODSeries MakeLOD(std::span<const float> values, std::size_t n, bool downsampling, TLODKernels kernels,
                   std::size_t storeBytes);
// The same within LODStoreBudget(values.size()).
TLODSeries MakeLOD(std::span<const float> values, std::size_t n, bool downsampling,
                   TLODKernels kernels = TLODKernels::AVX512);
// The same for samples that may be zeros not stored, whose ladder is known without a pass.
TLODSeries MakeSamplesLOD(TSamples values, std::size_t n, bool downsampling, TLODKernels kernels = TLODKernels::AVX512);

// The share of the combined time range that the view covers: 0 for an empty
// record; 1 when the combined range has no width (a single sample).
double VisibleFraction(std::size_t n, double viewMin, double viewMax, double minx, double maxx);

// The level whose visible point count (points x f) is nearest to
// kTargetVisiblePoints; on a tie the finer level stays.
int ChooseLODLevel(std::span<const std::size_t> pointCounts, double f);
// The level the channel draws: the nearest level with down-sampling on,
// always level 0 with it off.
int DoDoLOD(const TLODSeries &series, double f, bool downsampling);

// The part of an ascending time axis to draw for the view [viewMin, viewMax]:
// the indices [first, last) of the samples inside it plus one neighbour on
// either side, so the line runs on to the plot's edges.
std::pair<std::size_t, std::size_t> VisibleIndexRange(TTimes times, double viewMin, double viewMax);
// The same over a level's sample indices into `times`.
std::pair<std::size_t, std::size_t> VisibleIndexRange(std::span<const std::uint32_t> index, TTimes times,
                                                      double viewMin, double viewMax);

}  // namespace velinta
