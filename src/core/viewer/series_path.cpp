#include "core/viewer/series_path.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/viewer/lod.h"

namespace velinta {

namespace {

// The raster engine misbehaves with coordinates far outside the device.
constexpr double kCoordinateLimit = 1e6;

// Points of a level's index walked ahead of the one being drawn.
constexpr std::size_t kPrefetchAhead = 16;

double ClampCoordinate(double v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }

}  // namespace

std::span<const TPathPoint> TSeriesPath::Run(std::size_t i) const {
    const std::size_t begin = FRunStarts[i];
    const std::size_t end = i + 1 < FRunStarts.size() ? FRunStarts[i + 1] : FPoints.size();
    return std::span<const TPathPoint>(FPoints).subspan(begin, end - begin);
}

void TSeriesPath::Emit(double x, double y) {
    if (!FInRun) {
        FRunStarts.push_back(FPoints.size());
        FInRun = true;
    }
    const std::size_t start = FRunStarts.back();
    if (FPoints.size() > start && FPoints.back().X == x && FPoints.back().Y == y) return;
    FPoints.push_back({x, y});
}

void TSeriesPath::FlushColumn() {
    if (!FHaveColumn) return;
    Emit(FFirst.X, FFirst.Y);
    // The extremes in the order they were met, so the line runs as the data.
    if (FLowOrder <= FHighOrder) {
        Emit(FLow.X, FLow.Y);
        Emit(FHigh.X, FHigh.Y);
    } else {
        Emit(FHigh.X, FHigh.Y);
        Emit(FLow.X, FLow.Y);
    }
    Emit(FLast.X, FLast.Y);
    FHaveColumn = false;
}

void TSeriesPath::EndRun() {
    FlushColumn();
    FInRun = false;
}

void TSeriesPath::Reset() {
    FPoints.clear();
    FRunStarts.clear();
    FInRun = false;
    FHaveColumn = false;
}

void TSeriesPath::Build(TTimes x, TSamples y, double xMin, double xMax, const TAxisMapping &mx,
                        const TAxisMapping &my) {
    Reset();
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0 || !(xMax >= xMin)) return;
    const auto [begin, end] = VisibleIndexRange(x.first(n), xMin, xMax);
    x.Visit([&](auto stamps) {
        y.Visit([&](auto values) {
            BuildRange(
                begin, end, [&](std::size_t i) { return stamps[i]; }, [&](std::size_t i) { return values[i]; }, mx, my);
        });
    });
}

void TSeriesPath::Build(TTimes x, TSamples y, std::span<const std::uint32_t> index, double xMin, double xMax,
                        const TAxisMapping &mx, const TAxisMapping &my) {
    Reset();
    const std::size_t n = std::min(x.size(), y.size());
    // Only the leading indices that stay inside the arrays are usable.
    const auto valid = std::partition_point(index.begin(), index.end(), [n](std::uint32_t i) { return i < n; });
    const auto idx = index.first(static_cast<std::size_t>(valid - index.begin()));
    if (idx.empty() || !(xMax >= xMin)) return;
    const auto [begin, end] = VisibleIndexRange(idx, x, xMin, xMax);
    // A coarse level's samples lie far apart in the record, each on a cache line of its own: the
    // lines a few points ahead are asked for early, so that the walk does not wait for each.
    x.Visit([&](auto stamps) {
        y.Visit([&](auto values) {
            BuildRange(
                begin, end,
                [&](std::size_t k) {
                    if (k + kPrefetchAhead < end) {
                        // A rule's stamps are computed, not read; nor are zeros that are not stored.
                        if constexpr (std::is_same_v<decltype(stamps), std::span<const double>>) {
                            __builtin_prefetch(&stamps[idx[k + kPrefetchAhead]]);
                        }
                        if constexpr (std::is_same_v<decltype(values), std::span<const float>>) {
                            __builtin_prefetch(&values[idx[k + kPrefetchAhead]]);
                        }
                    }
                    return stamps[idx[k]];
                },
                [&](std::size_t k) { return values[idx[k]]; }, mx, my);
        });
    });
}

template <class TimeAt, class ValueAt>
void TSeriesPath::BuildRange(std::size_t begin, std::size_t end, TimeAt timeAt, ValueAt valueAt, const TAxisMapping &mx,
                             const TAxisMapping &my) {
    for (std::size_t i = begin; i < end; ++i) {
        const double v = valueAt(i);
        const double t = timeAt(i);
        if (std::isnan(v) || std::isnan(t)) {
            EndRun();
            continue;
        }
        const TPathPoint p{ClampCoordinate(mx.Map(t)), ClampCoordinate(my.Map(v))};
        const long long column = static_cast<long long>(std::floor(p.X));
        if (FHaveColumn && column != FColumn) FlushColumn();
        if (!FHaveColumn) {
            FHaveColumn = true;
            FColumn = column;
            FFirst = FLow = FHigh = FLast = p;
            FLowOrder = FHighOrder = FOrder = 0;
            continue;
        }
        ++FOrder;
        FLast = p;
        // Screen y grows downwards: the lowest value has the largest y.
        if (p.Y > FLow.Y) {
            FLow = p;
            FLowOrder = FOrder;
        }
        if (p.Y < FHigh.Y) {
            FHigh = p;
            FHighOrder = FOrder;
        }
    }
    EndRun();
}

}  // namespace velinta
