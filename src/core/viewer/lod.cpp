#include "core/viewer/lod.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/common/errors.h"

namespace velinta {

namespace {

constexpr float kPlusInf = std::numeric_limits<float>::infinity();

// The extremes of every group of one level, kept while the next level is
// formed from them. Structure of arrays: the merge walks each array in order.
struct TGroupExtremes {
    std::size_t GroupSize = 0;
    // Default-initialising storage: every element is written once per level.
    std::vector<std::uint32_t, SampleAllocator<std::uint32_t>> MinIdx, MaxIdx;
    std::vector<float, SampleAllocator<float>> MinVal, MaxVal;

    void Resize(std::size_t groups) {
        MinIdx.resize(groups);
        MaxIdx.resize(groups);
        MinVal.resize(groups);
        MaxVal.resize(groups);
    }
    std::size_t Groups() const { return MinIdx.size(); }
};

std::size_t GroupCount(std::size_t n, std::size_t g) { return (n + g - 1) / g; }

// Extremes of one group of the samples [s, e). The comparisons only ever
// replace on a strictly better value, so the earliest of equal extremes
// stays and NaN never wins; a group without any ordinary value keeps its
// first sample. The selects compile without branches; a vector tree
// reduction with index masks measured twice as slow on groups of eight.
struct TExtremes {
    float Min, Max;
    std::uint32_t MinIdx, MaxIdx;
};

inline TExtremes ScanGroup(const float *p, std::size_t s, std::size_t e) {
    float mn = kPlusInf, mx = -kPlusInf;
    auto mi = static_cast<std::uint32_t>(s), xi = mi;
    for (std::size_t k = s; k < e; ++k) {
        const float v = p[k];
        const bool lt = v < mn;
        const bool gt = v > mx;
        mn = lt ? v : mn;
        mi = lt ? static_cast<std::uint32_t>(k) : mi;
        mx = gt ? v : mx;
        xi = gt ? static_cast<std::uint32_t>(k) : xi;
    }
    return {mn, mx, mi, xi};
}

// Extremes of every group straight from the samples.
void ExtremesFromSamples(std::span<const float> y, std::size_t g, TGroupExtremes &out) {
    const std::size_t n = y.size();
    out.GroupSize = g;
    out.Resize(GroupCount(n, g));
    for (std::size_t grp = 0, s = 0; s < n; ++grp, s += g) {
        const TExtremes x = ScanGroup(y.data(), s, std::min(s + g, n));
        out.MinIdx[grp] = x.MinIdx;
        out.MaxIdx[grp] = x.MaxIdx;
        out.MinVal[grp] = x.Min;
        out.MaxVal[grp] = x.Max;
    }
}

// Extremes of groups that are `m` whole groups of a finer level. The groups
// start at the same sample and only the last one of each may be short, so a
// coarse group is exactly the union of its fine groups, in order; taking the
// first fine group as it is and then only strictly better ones keeps the
// same sample as a direct scan would (a fine group without an ordinary value
// carries +inf and its first sample, which is the coarse group's first).
void ExtremesFromFiner(const TGroupExtremes &fine, std::size_t m, TGroupExtremes &out) {
    const std::size_t fineGroups = fine.Groups();
    out.GroupSize = fine.GroupSize * m;
    out.Resize(GroupCount(fineGroups, m));
    const auto combine = [&](std::size_t grp, std::size_t s, std::size_t e) {
        float mn = fine.MinVal[s], mx = fine.MaxVal[s];
        std::uint32_t mi = fine.MinIdx[s], xi = fine.MaxIdx[s];
        for (std::size_t k = s + 1; k < e; ++k) {
            const bool lt = fine.MinVal[k] < mn;
            const bool gt = fine.MaxVal[k] > mx;
            mn = lt ? fine.MinVal[k] : mn;
            mi = lt ? fine.MinIdx[k] : mi;
            mx = gt ? fine.MaxVal[k] : mx;
            xi = gt ? fine.MaxIdx[k] : xi;
        }
        out.MinIdx[grp] = mi;
        out.MaxIdx[grp] = xi;
        out.MinVal[grp] = mn;
        out.MaxVal[grp] = mx;
    };
    std::size_t grp = 0;
    if (m == 2) {
        // The usual case (each level halves the one below): pairs, unrolled.
        for (; 2 * grp + 1 < fineGroups; ++grp) {
            const std::size_t a = 2 * grp, b = a + 1;
            const bool lt = fine.MinVal[b] < fine.MinVal[a];
            const bool gt = fine.MaxVal[b] > fine.MaxVal[a];
            out.MinVal[grp] = lt ? fine.MinVal[b] : fine.MinVal[a];
            out.MinIdx[grp] = lt ? fine.MinIdx[b] : fine.MinIdx[a];
            out.MaxVal[grp] = gt ? fine.MaxVal[b] : fine.MaxVal[a];
            out.MaxIdx[grp] = gt ? fine.MaxIdx[b] : fine.MaxIdx[a];
        }
    }
    for (std::size_t s = grp * m; s < fineGroups; ++grp, s += m) combine(grp, s, std::min(s + m, fineGroups));
}

// Writes first, min, max, last of one group, each once, in time order,
// without branches: a slot is always written and the cursor moves on only
// past a new sample. `out` needs room for four.
inline std::uint32_t *EmitGroup(std::uint32_t *out, std::uint32_t first, std::uint32_t minIdx,
                                std::uint32_t maxIdx, std::uint32_t last) {
    // first <= lo <= hi <= last: comparing with the previous one drops repeats.
    const std::uint32_t lo = std::min(minIdx, maxIdx);
    const std::uint32_t hi = std::max(minIdx, maxIdx);
    out[0] = first;
    out += 1;
    out[0] = lo;
    out += lo > first;
    out[0] = hi;
    out += hi > lo;
    out[0] = last;
    out += last > hi;
    return out;
}

// A level is sized for four points per group and cut to what was written:
// the storage is not zero-filled, so the unused tail is never touched.
TIndexVector EmitLevel(const TGroupExtremes &ext, std::size_t n) {
    const std::size_t g = ext.GroupSize;
    const std::size_t groups = ext.Groups();
    if (groups == 0) return {};
    TIndexVector index(groups * 4);
    std::uint32_t *out = index.data();
    for (std::size_t grp = 0; grp + 1 < groups; ++grp) {
        out = EmitGroup(out, static_cast<std::uint32_t>(grp * g), ext.MinIdx[grp], ext.MaxIdx[grp],
                        static_cast<std::uint32_t>((grp + 1) * g - 1));
    }
    const std::size_t last = groups - 1;  // may be short
    out = EmitGroup(out, static_cast<std::uint32_t>(last * g), ext.MinIdx[last], ext.MaxIdx[last],
                    static_cast<std::uint32_t>(n - 1));
    index.resize(static_cast<std::size_t>(out - index.data()));
    return index;
}

// The finest level straight from the samples, emitted as it is scanned, while
// the extremes of the next level (groups of m of these) are gathered on the
// way: the finest level's own extremes, the biggest intermediate, are never
// stored. Same rules as ExtremesFromSamples and ExtremesFromFiner.
TIndexVector LevelFromSamples(std::span<const float> y, std::size_t g, std::size_t m, TGroupExtremes &next) {
    const std::size_t n = y.size();
    const std::size_t groups = GroupCount(n, g);
    next.GroupSize = g * m;
    next.Resize(GroupCount(groups, m));
    TIndexVector index(groups * 4);
    std::uint32_t *out = index.data();
    const float *p = y.data();

    float amn = kPlusInf, amx = -kPlusInf;
    std::uint32_t ami = 0, axi = 0;
    std::size_t taken = 0, nextGrp = 0;
    for (std::size_t s = 0; s < n; s += g) {
        const std::size_t e = std::min(s + g, n);
        const TExtremes x = ScanGroup(p, s, e);
        const float mn = x.Min, mx = x.Max;
        const std::uint32_t mi = x.MinIdx, xi = x.MaxIdx;
        out = EmitGroup(out, static_cast<std::uint32_t>(s), mi, xi, static_cast<std::uint32_t>(e - 1));

        const bool lt = taken == 0 || mn < amn;
        const bool gt = taken == 0 || mx > amx;
        amn = lt ? mn : amn;
        ami = lt ? mi : ami;
        amx = gt ? mx : amx;
        axi = gt ? xi : axi;
        if (++taken == m || e == n) {
            next.MinIdx[nextGrp] = ami;
            next.MaxIdx[nextGrp] = axi;
            next.MinVal[nextGrp] = amn;
            next.MaxVal[nextGrp] = amx;
            ++nextGrp;
            taken = 0;
        }
    }
    index.resize(static_cast<std::size_t>(out - index.data()));
    return index;
}

}  // namespace

std::size_t TLODSeries::PointCount(int level) const {
    if (level == 0) return SourceCount;
    return Levels[static_cast<std::size_t>(level)].Index.size();
}

std::size_t LODDisplayedPointCount(std::size_t n, int level) { return n >> level; }

std::size_t LODGroupSize(std::size_t sourceCount, std::size_t p) {
    if (p == 0) return 0;
    return static_cast<std::size_t>(std::nearbyint(4.0 * static_cast<double>(sourceCount) / static_cast<double>(p)));
}

TLODSeries MakeLOD(std::span<const float> values, std::size_t n, bool downsampling) {
    if (values.size() > std::numeric_limits<std::uint32_t>::max()) throw ERangeError();
    TLODSeries series;
    series.SourceCount = values.size();
    const int levels = downsampling ? kLODLevels : 1;
    series.Levels.resize(static_cast<std::size_t>(levels));
    series.Levels[0].DisplayedPointCount = n;

    // Where the groups of a level are whole multiples of those of the level
    // below, the level is formed from the extremes of the level below;
    // otherwise it starts from the samples. `finer` holds the extremes of the
    // last level formed, or of level `pending`, gathered ahead by a scan of
    // the samples and not yet emitted.
    TGroupExtremes finer, current;
    int pending = 0;
    for (int i = 1; i < levels; ++i) {
        TLODLevel &level = series.Levels[static_cast<std::size_t>(i)];
        level.DisplayedPointCount = LODDisplayedPointCount(n, i);
        level.GroupSize = LODGroupSize(values.size(), level.DisplayedPointCount);
        // A display count of 0 gets an empty level: it never wins the choice.
        if (level.GroupSize == 0 || values.empty()) continue;
        if (pending == i) {
            level.Index = EmitLevel(finer, values.size());
            continue;
        }
        if (finer.GroupSize != 0 && level.GroupSize % finer.GroupSize == 0) {
            ExtremesFromFiner(finer, level.GroupSize / finer.GroupSize, current);
            level.Index = EmitLevel(current, values.size());
            std::swap(finer, current);
            continue;
        }
        const std::size_t nextGroup =
            i + 1 < levels ? LODGroupSize(values.size(), LODDisplayedPointCount(n, i + 1)) : 0;
        if (nextGroup != 0 && nextGroup % level.GroupSize == 0) {
            level.Index = LevelFromSamples(values, level.GroupSize, nextGroup / level.GroupSize, finer);
            pending = i + 1;
        } else {
            ExtremesFromSamples(values, level.GroupSize, finer);
            level.Index = EmitLevel(finer, values.size());
        }
    }
    return series;
}

double VisibleFraction(std::size_t n, double viewMin, double viewMax, double minx, double maxx) {
    if (n == 0) return 0.0;
    const double d = maxx - minx;
    if (!(d > 0.0)) return 1.0;
    return (viewMax - viewMin) / d;
}

int ChooseLODLevel(std::span<const std::size_t> pointCounts, double f) {
    double best = kInitialBestDistance;
    int k = -1;
    for (std::size_t j = 0; j < pointCounts.size(); ++j) {
        const double de = static_cast<double>(pointCounts[j]) * f;
        const double dist = std::fabs(de - kTargetVisiblePoints);
        if (dist < best) {
            best = dist;
            k = static_cast<int>(j);
        }
    }
    // Nothing nearer than the initial distance (f out of all proportion): the
    // finest level is the safe answer.
    return k < 0 ? 0 : k;
}

int DoDoLOD(const TLODSeries &series, double f, bool downsampling) {
    if (!downsampling || series.Levels.empty()) return 0;
    std::vector<std::size_t> counts(series.Levels.size());
    for (int j = 0; j < series.LevelCount(); ++j) counts[static_cast<std::size_t>(j)] = series.PointCount(j);
    return ChooseLODLevel(counts, f);
}

std::pair<std::size_t, std::size_t> VisibleIndexRange(std::span<const double> times, double viewMin,
                                                      double viewMax) {
    const auto lo = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), viewMin) - times.begin());
    const auto hi = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), viewMax) - times.begin());
    const std::size_t first = lo > 0 ? lo - 1 : 0;
    const std::size_t last = std::max(first, hi < times.size() ? hi + 1 : times.size());
    return {first, last};
}

std::pair<std::size_t, std::size_t> VisibleIndexRange(std::span<const std::uint32_t> index,
                                                      std::span<const double> times, double viewMin,
                                                      double viewMax) {
    const auto before = [&](std::uint32_t i) { return times[i] < viewMin; };
    const auto notAfter = [&](std::uint32_t i) { return times[i] <= viewMax; };
    const auto lo = static_cast<std::size_t>(std::partition_point(index.begin(), index.end(), before) - index.begin());
    const auto hi = static_cast<std::size_t>(std::partition_point(index.begin(), index.end(), notAfter) - index.begin());
    const std::size_t first = lo > 0 ? lo - 1 : 0;
    const std::size_t last = std::max(first, hi < index.size() ? hi + 1 : index.size());
    return {first, last};
}

}  // namespace velinta
