/*
 * Keeps the chart's layout, channel axes, line series, scale ladders, statistics and
 * level-of-detail series for one record. RefillSeries builds everything a record gives: series
 * views, ladders, statistics and the time range. ResetScales and AutoScale choose a rung per
 * channel, and ApplyViewScales turns the rungs into axis limits. SetView and PrChs apply channel
 * visibility and axis bands, MakeLOD builds levels from the filled series and DoDoLOD picks one
 * per channel for the current view. The rungs ViewCh1Scale..ViewCh3Scale index FLadders, and
 * FStats keeps views of the record's arrays until the next RefillSeries.
 */
#include "core/viewer/view_model.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/data/jex_channels.h"
#include "core/data/jex_data.h"

namespace velinta {

// Negative sizes clamp to 0 and the plot is the chart minus its margins, never below 0; Time
// receives the plot width so its zoom maps pixels.
void TViewModel::SetChartSize(int width, int height) {
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    FPlot.Left = kPlotMarginLeft;
    FPlot.Top = kPlotMarginTop;
    FPlot.Width = std::max(FWidth - kPlotMarginLeft - kPlotMarginRight, 0);
    FPlot.Height = std::max(FHeight - kPlotMarginTop - kPlotMarginBottom, 0);
    Time.PlotWidth = FPlot.Width;
}

// Each axis spans -v..+v with v the current rung's value and gridlines every v; with no ladder v
// is 0 and the axis spans 0..0.
void TViewModel::ApplyViewScales() {
    for (int k = 0; k < kChannels; ++k) {
        TChannelAxis &ax = Axes[static_cast<std::size_t>(k)];
        const double v = getviewscale(k + 1);
        ax.Minimum = -v;
        ax.Maximum = v;
        ax.Increment = v;
    }
}

void TViewModel::SetUpAxes() {
    ApplyViewScales();
    // Before a record names its channels, the axes carry a JEX recording's names.
    const std::vector<std::string> titles = JEXChannels();
    // Takes the first three names, one per channel axis.
    for (int k = 0; k < kChannels; ++k) Axes[static_cast<std::size_t>(k)].Title = titles[static_cast<std::size_t>(k)];
}

// Clears every series, ladder and statistic first, so without a record all stay empty and the time
// range is invalid.
void TViewModel::RefillSeries() {
    for (int k = 0; k < kChannels; ++k) {
        TLineSeries &s = FChannels.GetItem(k).Series;
        s.XValues = {};
        s.YValues = {};
    }
    FLadders = {};
    FStats = TRecordStats();
    TValueRange time;
    if (FRecord != nullptr) {
        const TTimes da = FRecord->da;
        const TSamples data[kChannels] = {ChannelSamples(*FRecord, 0), ChannelSamples(*FRecord, 1),
                                          ChannelSamples(*FRecord, 2)};
        // The series share the leading times, so the longest one's span covers them all.
        std::size_t timed = 0;
        for (int k = 0; k < kChannels; ++k) {
            // A point needs both its time and its value.
            const std::size_t n = std::min(data[k].size(), da.size());
            TLineSeries &s = FChannels.GetItem(k).Series;
            s.XValues = da.first(n);
            s.YValues = data[k].first(n);
            timed = std::max(timed, n);
            // A channel without an entry in Scales keeps an empty ladder, which LadderOf reports
            // as null.
            if (static_cast<std::size_t>(k) < FRecord->Scales.size()) {
                // No value off the chart: the widest rung holds the channel's data.
                const TValueRange y = RangeOf(s.YValues);
                // For values from -3 to 2 the reach is 3; a channel of only NaN gives 0.
                const double reach = y.Valid ? std::max(std::fabs(y.Min), std::fabs(y.Max)) : 0.0;
                FLadders[static_cast<std::size_t>(k)] =
                    ExtendLadder(FRecord->Scales[static_cast<std::size_t>(k)], reach);
            }
        }
        time = RangeOf(da.first(timed));
        // The statistics keep views of da and the channel arrays, so these must stay unchanged
        // until the next refill.
        FStats = TRecordStats(da, data[0], data[1], data[2]);
    }
    // Every series starts active; PrChs later narrows this to the visible channels.
    for (int k = 0; k < kChannels; ++k) FChannels.GetItem(k).Series.Active = true;
    Time.SetRecord(time.Valid, time.Min, time.Max);
}

void TViewModel::DeactivateSeries() {
    for (int k = 0; k < kChannels; ++k) FChannels.GetItem(k).Series.Active = false;
}

// Each channel goes to its ladder's last rung, or to rung 0 when it has no ladder.
void TViewModel::ResetScales() {
    for (int c = 1; c <= kChannels; ++c) {
        const std::vector<float> *ladder = LadderOf(c - 1);
        *RungOf(c) = ladder != nullptr ? std::max(static_cast<int>(ladder->size()) - 1, 0) : 0;
    }
}

// Hidden channels and those without a ladder keep their rung; the others take the narrowest rung
// holding the view's extremes.
void TViewModel::AutoScale() {
    for (int k = 0; k < kChannels; ++k) {
        const TChannel &c = FChannels.GetItem(k);
        const std::vector<float> *ladder = LadderOf(k);
        if (!c.Visible || ladder == nullptr) continue;
        // The statistics' block summaries know the view's extremes without reading it whole.
        TBinData view;
        MakeBins(k, false, view);
        if (view.Count == 0 || !(view.Min <= view.Max)) continue;  // no sample in view, or only NaN
        // For a view from -0.4 to 1.2 the reach is 1.2.
        const double reach = std::max(std::fabs(view.Min), std::fabs(view.Max));
        *RungOf(k + 1) = NarrowestRungHolding(*ladder, reach);
    }
    ApplyViewScales();
}

bool TViewModel::ChannelHasData(int k) const {
    // Without a record or with no channel 1 samples every channel counts as having data, so
    // SetView does not refuse the selection.
    if (FRecord == nullptr || FRecord->po.empty()) return true;
    return FChannels.GetItem(k).Series.SampleCount() > 0;
}

void TViewModel::ZoomFit() { Time.ZoomFit(); }

// The histogram needs exactly one selected channel, and a non-empty selection needs one channel
// with data; on refusal nothing changes, while an empty selection is accepted.
bool TViewModel::SetView(TSes s, TViMo m) {
    if (m == TViMo::vmHist && s.Count() != 1) return false;
    bool showsData = false;
    for (int j = 0; j < kChannels; ++j) showsData = showsData || (s.Contains(j) && ChannelHasData(j));
    if (s.Count() > 0 && !showsData) return false;
    ViewS = s;
    ViewMode = m;
    for (int j = 0; j < kChannels; ++j) FChannels.GetItem(j).Visible = s.Contains(j) && ChannelHasData(j);
    return true;
}

void TViewModel::PrChs() {
    for (int k = 0; k < kChannels; ++k) {
        TChannel &c = FChannels.GetItem(k);
        c.Series.Active = c.Visible;
        c.HistogramSeries.Active = c.Visible;
    }
    for (int k = 0; k < kChannels; ++k) {
        TChannelAxis &ax = Axes[static_cast<std::size_t>(k)];
        ax.Visible = FChannels.GetItem(k).Visible;
        if (!ax.Visible) continue;
        // Percent bands go to the axis positions.
        const TRectF band = GetAxisRect(k, true, false);
        ax.StartPosition = band.Top;
        ax.EndPosition = band.Bottom;
    }
}

// Splits 100 % of the plot height among the visible channels with kBandGap between bands: with gap
// g and three visible channels each band is (100 - 2g)/3 high and the second starts at h + g. Full
// widens a band by half a gap each side and stretches the first to 0 and the last to 100. Pixels
// place the band inside the plot, stretching the first and last to the chart's edges; the right
// edge is the plot's left margin. A hidden channel gets an empty rectangle.
TRectF TViewModel::GetAxisRect(int n, bool Percents, bool Full) const {
    const int count = FChannels.VisibleCount();
    const double h = count > 0 ? (100.0 - kBandGap * (count - 1)) / count : 0.0;
    int j = 0;
    for (int i = 0; i < kChannels; ++i) {
        if (!FChannels.GetItem(i).Visible) continue;
        if (i != n) {
            ++j;
            continue;
        }
        double left = 0;
        double right = FWidth > 0 ? static_cast<double>(FPlot.Left) / FWidth * 100.0 : 0.0;
        double top = j * (h + kBandGap);
        double bottom = top + h;
        if (Full) {
            top -= kBandGap / 2;
            bottom += kBandGap / 2;
            if (j == 0) top = 0;
            if (j == count - 1) bottom = 100;
        }
        if (!Percents) {
            left = left * FWidth / 100.0;
            right = right * FWidth / 100.0;
            top = FPlot.Top + FPlot.Height * top / 100.0;
            bottom = FPlot.Top + FPlot.Height * bottom / 100.0;
            if (j == 0) top = 0;
            if (j == count - 1) bottom = FHeight;
        }
        return TRectF{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                      static_cast<float>(bottom)};
    }
    return TRectF{};
}

// Null for an index outside 0..2 or an empty ladder; callers read null as no scale.
const std::vector<float> *TViewModel::LadderOf(int channelIndex) const {
    if (channelIndex < 0 || channelIndex >= kChannels) return nullptr;
    const TScaleLadder &ladder = FLadders[static_cast<std::size_t>(channelIndex)];
    return ladder.empty() ? nullptr : &ladder;
}

// Channels are 1-based here; any other number gives null.
int *TViewModel::RungOf(int c) {
    switch (c) {
    case 1: return &ViewCh1Scale;
    case 2: return &ViewCh2Scale;
    case 3: return &ViewCh3Scale;
    default: return nullptr;
    }
}

// 0 when the channel has no ladder or its rung lies outside it.
double TViewModel::getviewscale(int c) const {
    const std::vector<float> *ladder = LadderOf(c - 1);
    if (ladder == nullptr) return 0;
    const int rung = c == 1 ? ViewCh1Scale : c == 2 ? ViewCh2Scale : ViewCh3Scale;
    if (rung < 0 || static_cast<std::size_t>(rung) >= ladder->size()) return 0;
    return (*ladder)[static_cast<std::size_t>(rung)];
}

// Without a ladder the rung clamps to 0.
void TViewModel::UpViewScale(int c, int v) {
    int *rung = RungOf(c);
    if (rung == nullptr) return;
    const std::vector<float> *ladder = LadderOf(c - 1);
    const int last = ladder != nullptr ? static_cast<int>(ladder->size()) - 1 : 0;
    *rung = std::clamp(*rung + v, 0, last);
}

// After the limits, the record's own channel names replace the titles for the channels it names.
void TViewModel::UpdateVS() {
    ApplyViewScales();
    if (FRecord == nullptr) return;
    for (int k = 0; k < kChannels; ++k) {
        if (static_cast<std::size_t>(k) < FRecord->Channels.size()) {
            Axes[static_cast<std::size_t>(k)].Title = FRecord->Channels[static_cast<std::size_t>(k)];
        }
    }
}

double TViewModel::getminx() const { return Time.getminx(); }

double TViewModel::getmaxx() const { return Time.getmaxx(); }

void TViewModel::MakeLOD() {
    // Channel 1's sample count sets the display counts of every channel.
    const std::size_t n = FChannels.GetItem(0).Series.SampleCount();
    for (int k = 0; k < kChannels; ++k) {
        TChannel &c = FChannels.GetItem(k);
        // Level 0 is always the full series; earlier level series are dropped here, so pointers to
        // them in LODSeries go with them.
        c.LODSeries.assign(1, &c.Series);
        c.FLevelSeries.clear();
        c.LOD = MakeSamplesLOD(c.Series.YValues.first(c.Series.SampleCount()), n, FDownsampling);
        for (int i = 1; i < c.LOD.LevelCount(); ++i) {
            // Coarser levels share the full series' arrays and read their points through the
            // channel's LOD at their level index; FLevelSeries owns them and LODSeries only points
            // to them.
            auto level = std::make_unique<TLineSeries>();
            level->XValues = c.Series.XValues;
            level->YValues = c.Series.YValues;
            level->LOD = &c.LOD;
            level->Level = i;
            c.LODSeries.push_back(level.get());
            c.FLevelSeries.push_back(std::move(level));
        }
    }
}

bool TViewModel::HasCoarseLevels() const {
    for (int k = 0; k < kChannels; ++k) {
        if (FChannels.GetItem(k).LODSeries.size() > 1) return true;
    }
    return false;
}

void TViewModel::DoDoLOD() {
    const std::size_t n = FChannels.GetItem(0).Series.SampleCount();
    // f is the share of the record's time range that the view shows.
    const double f = VisibleFraction(n, Time.ViewMin, Time.ViewMax, getminx(), getmaxx());
    for (int k = 0; k < kChannels; ++k) {
        TChannel &c = FChannels.GetItem(k);
        std::size_t chosen = static_cast<std::size_t>(velinta::DoDoLOD(c.LOD, f, FDownsampling));
        // A level index MakeLOD made no series for falls back to the full series.
        if (chosen >= c.LODSeries.size()) chosen = 0;
        // Only the chosen level of a visible channel is active.
        for (std::size_t j = 0; j < c.LODSeries.size(); ++j) c.LODSeries[j]->Active = j == chosen && c.Visible;
    }
}

// -1 when no level is active, as for a hidden channel.
int TViewModel::ActiveLevel(int k) const {
    const TChannel &c = FChannels.GetItem(k);
    for (std::size_t j = 0; j < c.LODSeries.size(); ++j) {
        if (c.LODSeries[j]->Active) return static_cast<int>(j);
    }
    return -1;
}

void TViewModel::MakeBins(int n, bool Force, TBinData &Result) const {
    FStats.MakeBins(n, Force, Time.ViewMin, Time.ViewMax, Result);
}

void TViewModel::MakeHistogram(int n, bool Force, THistogramRange range, THistogram &Result) const {
    // The scale range uses the channel's current view scale; n is 0-based while getviewscale
    // counts from 1.
    FStats.MakeHistogram(n, Force, Time.ViewMin, Time.ViewMax, range, getviewscale(n + 1), Result);
}

TWheelAction TViewModel::MouseWheel(double x, double y, int wheelDelta) {
    // Only visible channels get a wheel zone, each its full band in pixels.
    std::vector<TAxisZone> zones;
    for (int i = 0; i < kChannels; ++i) {
        if (!FChannels.GetItem(i).Visible) continue;
        const TRectF r = GetAxisRect(i, false, true);
        zones.push_back({i, r.Left, r.Top, r.Right, r.Bottom});
    }
    const TWheelAction a = WheelAction(zones, x, y, wheelDelta);
    // Over an axis the wheel steps that channel's scale and refreshes the axes even with a step of
    // 0; elsewhere a non-zero factor zooms the time axis.
    if (a.Channel >= 0) {
        if (a.ScaleStep != 0) UpViewScale(a.Channel + 1, a.ScaleStep);
        UpdateVS();
    } else if (a.ZoomFactor != 0) {
        Time.ZoomC(a.ZoomFactor);
    }
    return a;
}

std::pair<double, double> TViewModel::OverviewWindow(double width) const {
    const TTimeView::TBand band = Time.OverviewBand(width);
    return {band.Left, band.Right};
}

}  // namespace velinta
