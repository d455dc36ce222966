#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/common/channel_samples.h"
#include "core/common/time_axis.h"

namespace velinta {

// Maps values linearly to pixels: pixel = (value - Origin) * Scale + Offset.
struct TAxisMapping {
    double Origin = 0;
    double Scale = 0;
    double Offset = 0;
    double Map(double v) const { return (v - Origin) * Scale + Offset; }
};

struct TPathPoint {
    double X = 0;
    double Y = 0;
};

// The screen polylines of one series over a time window, reused from frame
// to frame. Per pixel column only the first, lowest, highest and last point
// are kept, which draws the same picture as every point at a fraction of the
// cost; a NaN sample ends a run, so gaps stay unpainted.
class TSeriesPath {
public:
    // x ascending. Draws the samples with x in [xMin, xMax] and their two
    // neighbours outside, so lines reach the edges of the plot.
    void Build(TTimes x, TSamples y, double xMin, double xMax, const TAxisMapping &mx, const TAxisMapping &my);
    // The same over the samples listed in `index` (ascending); an index
    // beyond x or y ends the drawing there.
    void Build(TTimes x, TSamples y, std::span<const std::uint32_t> index, double xMin, double xMax,
               const TAxisMapping &mx, const TAxisMapping &my);

    std::size_t RunCount() const { return FRunStarts.size(); }
    std::span<const TPathPoint> Run(std::size_t i) const;
    std::size_t PointCount() const { return FPoints.size(); }

private:
    template <class TimeAt, class ValueAt>
    void BuildRange(std::size_t begin, std::size_t end, TimeAt timeAt, ValueAt valueAt, const TAxisMapping &mx,
                    const TAxisMapping &my);
    void Reset();
    void Emit(double x, double y);
    void FlushColumn();
    void EndRun();

    std::vector<TPathPoint> FPoints;
    std::vector<std::size_t> FRunStarts;
    bool FInRun = false;
    // The column being collected.
    bool FHaveColumn = false;
    long long FColumn = 0;
    TPathPoint FFirst, FLow, FHigh, FLast;
    std::size_t FLowOrder = 0, FHighOrder = 0, FOrder = 0;
};

}  // namespace velinta
