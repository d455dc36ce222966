#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/viewer/channels.h"
#include "core/viewer/navigation.h"
#include "core/viewer/scale_ladder.h"
#include "core/viewer/statistics.h"
#include "core/viewer/value_range.h"

namespace velinta {

class TJEXData;

// Channel selection: one bit per channel, bit 0 = s1.
enum class TSe : std::uint8_t { s1, s2, s3 };

class TSes {
public:
    constexpr TSes() = default;
    constexpr TSes(std::initializer_list<TSe> channels) {
        for (TSe c : channels) FBits |= Bit(c);
    }
    constexpr bool Contains(TSe c) const { return (FBits & Bit(c)) != 0; }
    constexpr bool Contains(int channelIndex) const { return (FBits >> channelIndex & 1) != 0; }
    constexpr int Count() const { return (FBits & 1) + (FBits >> 1 & 1) + (FBits >> 2 & 1); }
    constexpr std::uint8_t Bits() const { return FBits; }
    constexpr bool operator==(const TSes &) const = default;

private:
    static constexpr std::uint8_t Bit(TSe c) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(c)); }
    std::uint8_t FBits = 0;
};

// vmLine shows the channel chart, vmHist the histogram chart.
enum class TViMo : std::uint8_t { vmLine, vmHist };

// A band of the chart: percent of the chart (or pixels), four floats.
struct TRectF {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
    bool operator==(const TRectF &) const = default;
};

// A vertical channel axis of the channel chart. Positions are percent of the
// plot height, from the top.
struct TChannelAxis {
    double Minimum = 0;
    double Maximum = 0;
    double Increment = 0;  // desired label step
    std::string Title;
    bool Visible = true;
    double StartPosition = 0;
    double EndPosition = 100;
};

// The plot rectangle inside the chart, in pixels.
struct TPlotRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// The model behind the channel chart: which channels are shown and how, the
// vertical scales, the axis bands and the time range. It draws nothing and
// holds no samples; its series look into the record it is bound to.
class TViewModel {
public:
    // The plot leaves room left for the axis titles and labels, below for the
    // time labels.
    static constexpr int kPlotMarginLeft = 100;
    static constexpr int kPlotMarginTop = 10;
    static constexpr int kPlotMarginRight = 16;
    static constexpr int kPlotMarginBottom = 28;
    // Gap between channel bands, percent of the plot height.
    static constexpr double kBandGap = 10;
    static constexpr int kChannels = TChannelList::kCount;

    TChannelList FChannels;
    TViMo ViewMode = TViMo::vmLine;
    TSes ViewS;
    int ViewCh1Scale = 0;
    int ViewCh2Scale = 0;
    int ViewCh3Scale = 0;
    std::array<TChannelAxis, kChannels> Axes;  // Ax1, Ax2, Ax3
    TTimeView Time;                            // the time axis: the view, its undo, the record's extent
    // Level-of-detail drawing ("Упрощенная отрисовка").
    bool FDownsampling = true;

    // The record whose names, scales and samples are shown (not owned). The
    // series keep pointing into it until the next RefillSeries.
    void SetRecord(const TJEXData *record) { FRecord = record; }
    const TJEXData *Record() const { return FRecord; }

    // Chart size in pixels; the plot rectangle follows from the margins.
    void SetChartSize(int width, int height);
    int ChartWidth() const { return FWidth; }
    int ChartHeight() const { return FHeight; }
    const TPlotRect &PlotRect() const { return FPlot; }

    // One-time axis set-up: titles, ranges from the current rungs.
    void SetUpAxes();
    // Binds the series of channels 1 to 3 to the record's po, po2, po3 and
    // da, builds their statistics summaries, grows each scale ladder until
    // its widest rung holds the channel's data, and shows the whole record.
    void RefillSeries();
    // Makes every full-resolution series inactive.
    void DeactivateSeries();
    // Rungs back to the widest rung of each ladder.
    void ResetScales();
    // "Автомасштаб": every shown channel takes the narrowest rung that holds
    // the largest magnitude of its samples in view; a channel without
    // samples in view keeps its rung.
    void AutoScale();

    // Whether channel k (0-based) can be shown: it has samples, or the
    // record has none at all (then every channel keeps its band). A channel
    // the record has no samples for takes no band.
    bool ChannelHasData(int k) const;
    // The scale ladder channel k (0-based) steps through: the record's,
    // grown to hold the channel's data.
    const TScaleLadder &Ladder(int k) const { return FLadders[static_cast<std::size_t>(k)]; }
    // "Вся запись": the time axis back to the whole of the data.
    void ZoomFit();

    // Selects channels and mode; false (and nothing changed) for a histogram
    // of anything but exactly one channel, or for a selection of channels
    // that have no samples. A selected channel without samples stays hidden.
    bool SetView(TSes s, TViMo m);
    // Series activity and axis bands follow the channels' Visible flags.
    void PrChs();
    // The band of channel n (0-based; it must be visible) among the visible
    // channels, in percent of the chart or in its pixels. Full widens it by
    // half a gap each side and to the chart's edges: the channel's axis zone.
    // A hidden channel gets an empty rectangle.
    TRectF GetAxisRect(int n, bool Percents, bool Full) const;

    // Current half-range of channel c (1..3); 0 when its ladder is missing.
    double getviewscale(int c) const;
    // Moves the rung of channel c (1..3) by v, clamped to its ladder.
    void UpViewScale(int c, int v);
    // Channel axes take their range and title from the rungs and the record.
    void UpdateVS();

    // Union of the view and the data of the channels.
    double getminx() const;
    double getmaxx() const;

    // Builds the level-of-detail ladders of the current series: ten levels
    // with FDownsampling on (the coarse ones stored, the fine ones formed for
    // the view when drawn), only the full-resolution one with it off.
    void MakeLOD();
    // True when coarser levels than the full-resolution one exist.
    bool HasCoarseLevels() const;
    // Chooses the drawn level of each channel: the one nearest to
    // kTargetVisiblePoints visible points, level 0 with FDownsampling off;
    // a hidden channel draws none.
    void DoDoLOD();
    // The level channel k (0-based) draws, or -1 when it draws none.
    int ActiveLevel(int k) const;

    // One statistics pass over channel n (0-based): the whole record when
    // Force, else the samples in view.
    void MakeBins(int n, bool Force, TBinData &Result) const;
    // The summaries behind the statistics, for statistics over other channels than the one shown.
    const TRecordStats &Stats() const { return FStats; }
    // The histogram of channel n over the same samples, over their own range
    // or over the channel's current scale.
    void MakeHistogram(int n, bool Force, THistogramRange range, THistogram &Result) const;

    // The mouse wheel at (x, y) in chart pixels: over a visible channel's
    // axis zone it steps that channel's scale, elsewhere it zooms time.
    // Returns what it did; a time zoom asks for a statistics refresh.
    TWheelAction MouseWheel(double x, double y, int wheelDelta);

    // Left and right edge of the view in an overview strip `width` wide.
    std::pair<double, double> OverviewWindow(double width) const;

private:
    const std::vector<float> *LadderOf(int channelIndex) const;
    int *RungOf(int c);
    // Every axis's range and step from its channel's current view scale.
    void ApplyViewScales();

    const TJEXData *FRecord = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    TPlotRect FPlot;
    std::array<TScaleLadder, kChannels> FLadders;
    TRecordStats FStats;
};

}  // namespace velinta
