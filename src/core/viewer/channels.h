#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/viewer/lod.h"

namespace velinta {

// A line series of the channel chart: a view of x (time, days) and y values
// that live in the record; nothing is copied. A coarser level of detail
// (Level > 0) draws only the samples its ladder keeps (LOD, built over the
// first SampleCount() values); level 0 draws every sample.
struct TLineSeries {
    TTimes XValues;
    TSamples YValues;
    const TLODSeries *LOD = nullptr;
    int Level = 0;
    bool Active = true;

    // Samples that have both an x and a y value.
    std::size_t SampleCount() const { return XValues.size() < YValues.size() ? XValues.size() : YValues.size(); }
    // Points the series draws over the whole record.
    std::size_t Count() const { return Thinned() ? LOD->PointCount(Level) : SampleCount(); }
    // Whether the series draws a coarser level than every sample.
    bool Thinned() const { return Level > 0 && LOD != nullptr; }
    // The level's points (indices into XValues and YValues) to draw the view
    // [viewMin, viewMax] from: a stored level whole; of a level that is not
    // stored, the section from the sample before the view to the one after
    // it (TLODSeries::Section), in which VisibleIndexRange finds the same
    // points as in the whole level. The section is formed in `buffer`, which
    // the painter keeps from frame to frame. Empty for level 0.
    std::span<const std::uint32_t> ViewIndex(double viewMin, double viewMax, std::vector<std::uint32_t> &buffer) const;
};

// A bar series of the histogram chart (ten bars at most, so it owns them).
struct TBarSeries {
    std::vector<double> XValues;
    std::vector<double> YValues;
    bool Active = true;

    void Clear() {
        XValues.clear();
        YValues.clear();
    }
    void Add(double x, double y) {
        XValues.push_back(x);
        YValues.push_back(y);
    }
};

// One displayed channel. LODSeries[0] is always the channel's own Series;
// the coarser levels are appended by the level-of-detail step (MakeLOD of
// the view model), which keeps their ladder in LOD and their series, which
// refer to it, in FLevelSeries.
class TChannel {
public:
    TChannel() = default;
    TChannel(const TChannel &) = delete;
    TChannel &operator=(const TChannel &) = delete;

    bool Visible = false;
    TLineSeries Series;
    std::vector<TLineSeries *> LODSeries{&Series};
    TBarSeries HistogramSeries;
    TLODSeries LOD;
    std::vector<std::unique_ptr<TLineSeries>> FLevelSeries;  // LODSeries[1..]
};

// Exactly three channels, index 0 = channel 1.
class TChannelList {
public:
    static constexpr int kCount = 3;

    int GetCount() const { return kCount; }
    // Throws ERangeError outside 0..2.
    TChannel &GetItem(int index);
    const TChannel &GetItem(int index) const;
    // The index of the single visible channel; -1 with none or several visible.
    int ActiveChannelIndex() const;
    int VisibleCount() const;

private:
    std::array<TChannel, kCount> FChannels;
};

}  // namespace velinta
