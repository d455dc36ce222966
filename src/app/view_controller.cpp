/*
 * Routes every viewer command to the model and gathers what it changed into one pending set of
 * change flags. Mark adds flags, and Flush runs as soon as no batch is open. Flush adds the work
 * that follows from them: a statistics pass, a new level-of-detail choice and a histogram reset.
 * It then emits Changed once. TBatch raises FDepth while it lives, so commands inside a batch are
 * announced together when the outermost batch closes. FForce decides whether the next statistics
 * pass covers the whole record: RequestStatistics sets it, MarkWithStatistics clears it, and the
 * last write before a flush wins.
 */
#include "app/view_controller.h"

#include <algorithm>

#include <QLocale>

#include "core/data/jex_data.h"
#include "core/viewer/viziers.h"

namespace velinta {

// Callers take a single char, so a separator of several characters or a non-ASCII one falls back
// to '.'.
char LocaleDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 0x80) return static_cast<char>(point[0].unicode());
    return '.';
}

TViewController::TViewController(TViewModel &model, QObject *parent) : QObject(parent), FModel(model) {}

// Nesting is allowed: only the depth counts, and no flag is touched here.
TViewController::TBatch::TBatch(TViewController &controller) : FController(controller) { ++FController.FDepth; }

TViewController::TBatch::~TBatch() {
    // Inner batches only decrement; the batch that brings the depth back to zero flushes
    // everything marked since the outermost one opened.
    if (--FController.FDepth == 0) FController.Flush();
}

void TViewController::Mark(TViewChanges changes) {
    FPending |= changes;
    // Outside any batch each mark is announced at once, one signal per call.
    if (FDepth == 0) Flush();
}

void TViewController::MarkWithStatistics(TViewChanges changes) {
    FForce = false;
    Mark(changes | TViewChange::Statistics);
}

void TViewController::Flush() {
    // The pending set is taken and cleared first, so a flush with nothing pending emits no signal.
    TViewChanges changes = FPending;
    FPending = {};
    if (!changes) return;
    // Bins over the channel's scale follow its rung.
    if (changes & TViewChange::Scales && !(changes & TViewChange::Statistics) && FModel.ViewMode == TViMo::vmHist &&
        FHistogramRange == THistogramRange::Scale) {
        // The refresh is over the view, not the whole record, because FForce is cleared.
        FForce = false;
        changes |= TViewChange::Statistics;
    }
    // Runs before the level choice below, with the FForce left by the last RequestStatistics or
    // MarkWithStatistics.
    if (changes & TViewChange::Statistics) RunStatistics(FForce);
    // Whatever moves the view or changes what is shown picks the level anew,
    // so a zoomed-out view never draws every sample.
    if (changes & (TViewChange::ViewRange | TViewChange::Statistics | TViewChange::Channels | TViewChange::Level)) {
        FModel.DoDoLOD();
        // Level is added even when only ViewRange arrived, so the views always hear of the new
        // choice.
        changes |= TViewChange::Level;
    }
    if (changes & TViewChange::Statistics && FModel.FChannels.ActiveChannelIndex() != -1) {
        // Only with an active channel were the histogram's bars refilled, so only then does its
        // reset go out.
        changes |= TViewChange::HistogramReset;
    }
    emit Changed(changes);
}

void TViewController::RunStatistics(bool Force) {
    // Stays default-constructed when no channel is active, and the labels are then built from it.
    TBinData D;
    const int c = FModel.FChannels.ActiveChannelIndex();
    if (c != -1) {
        FModel.MakeBins(c, Force, D);
        TBarSeries &bars = FModel.FChannels.GetItem(c).HistogramSeries;
        // Cleared in every mode, so outside histogram mode the active channel's bar series is left
        // empty.
        bars.Clear();
        // The histogram reads every sample in view: only while it is shown,
        // so that the line chart's refreshes stay cheap on long records.
        if (FModel.ViewMode == TViMo::vmHist) {
            THistogram h;
            FModel.MakeHistogram(c, Force, FHistogramRange, h);
            for (const THistogramBar &b : HistogramBars(h)) bars.Add(b.X, b.Percent);
        }
    }
    const TJEXData *r = FModel.Record();
    // Without a record the labels get a zero date and zero durations.
    FStatTexts = r != nullptr ? StatLabels(D, r->Date, r->DurHour, r->DurMin, r->DurSec, LocaleDecimalSeparator())
                              : StatLabels(D, 0, 0, 0, 0, LocaleDecimalSeparator());
}

void TViewController::SetRecord(const TJEXData *record) { FModel.SetRecord(record); }

void TViewController::SetUpAxes() {
    FModel.SetUpAxes();
    Mark(TViewChange::Scales);
}

std::vector<TReadoutChannel> TViewController::ShownChannels(int only) const {
    std::vector<TReadoutChannel> out;
    for (int k = 0; k < TViewModel::kChannels; ++k) {
        const TChannel &c = FModel.FChannels.GetItem(k);
        // Skips hidden channels and channels without samples; with only >= 0 every other index is
        // skipped too, so an index outside the channels gives an empty list.
        if (!c.Visible || c.Series.SampleCount() == 0 || (only >= 0 && k != only)) continue;
        out.push_back({FModel.Axes[static_cast<std::size_t>(k)].Title, c.Series.XValues, c.Series.YValues});
    }
    return out;
}

std::optional<TPointReadout> TViewController::PointReadoutAt(double x) const {
    // The pixel column goes through the model's time axis first; the read-out then uses the
    // nearest samples of the shown channels.
    return PointReadout(ShownChannels(), FModel.Time.PixelToTime(x), FTimeBase, LocaleDecimalSeparator());
}

void TViewController::TakeRecord() {
    FModel.RefillSeries();
    FModel.MakeLOD();
    FModel.DeactivateSeries();
    FModel.ResetScales();
    FModel.UpdateVS();
    const TJEXData *r = FModel.Record();
    // With no record the time base is default-constructed.
    FTimeBase = r != nullptr ? TimeBaseOf(r->Date, r->da) : TTimeBase{};
    TViewChanges changes = TViewChange::ViewRange | TViewChange::Scales | TViewChange::Level;
    // Cursors are placed afresh only when measuring was on; otherwise FMeasure stays empty.
    if (FMeasure) {
        // The old record's moments mean nothing in the new one.
        FMeasure = InitialCursors(FModel.Time.ViewMin, FModel.Time.ViewMax);
        changes |= TViewChange::Measure;
    }
    Mark(changes);
}

bool TViewController::SetView(TSes s, TViMo m) {
    // A refused change returns before any flag is marked, so nothing is announced.
    if (!FModel.SetView(s, m)) return false;
    FModel.PrChs();
    // The level lines are updated before the mark, so the flush already sees them for the new
    // channels.
    if (FViziers != nullptr) FViziers->Update();
    MarkWithStatistics(TViewChange::Channels | TViewChange::Viziers);
    return true;
}

void TViewController::AutoScale() {
    FModel.AutoScale();
    Mark(TViewChange::Scales);
}

// The statistics row keeps the previous view's values until the next step.
void TViewController::ZoomFit() {
    FModel.ZoomFit();
    Mark(TViewChange::ViewRange | TViewChange::HistogramReset);
}

// The time axis alone: the channel axes keep their ranges.
void TViewController::ZoomIn() {
    FModel.Time.ZoomC(kZoomInFactor);
    MarkWithStatistics(TViewChange::ViewRange);
}

void TViewController::ZoomOut() {
    FModel.Time.ZoomC(kZoomOutFactor);
    MarkWithStatistics(TViewChange::ViewRange);
}

void TViewController::Zoom101() {
    FModel.Time.ZoomC2();
    MarkWithStatistics(TViewChange::ViewRange);
}

void TViewController::ZoomPixels(double left, double right) {
    FModel.Time.ZoomPixels(left, right);
    MarkWithStatistics(TViewChange::ViewRange);
}

void TViewController::ZoomRange(double t1, double t2) {
    FModel.Time.ZoomRange(t1, t2);
    MarkWithStatistics(TViewChange::ViewRange);
}

// An undone drag keeps the statistics of the view before it.
void TViewController::UndoZoom() {
    FModel.Time.UndoZoom();
    Mark(TViewChange::ViewRange);
}

// A dragged pan keeps the view's width and the statistics.
void TViewController::PanPixels(double dx) {
    FModel.Time.PanPixels(dx);
    Mark(TViewChange::ViewRange);
}

void TViewController::Pan1() {
    FModel.Time.Pan1();
    MarkWithStatistics(TViewChange::ViewRange);
}

void TViewController::Pan100() {
    FModel.Time.Pan100();
    MarkWithStatistics(TViewChange::ViewRange);
}

void TViewController::PanLeft() {
    FModel.Time.PanLeft();
    MarkWithStatistics(TViewChange::ViewRange);
}

void TViewController::PanRight() {
    FModel.Time.PanRight();
    MarkWithStatistics(TViewChange::ViewRange);
}

TWheelAction TViewController::MouseWheel(double x, double y, int wheelDelta) {
    const TWheelAction a = FModel.MouseWheel(x, y, wheelDelta);
    // A wheel over a channel axis (Channel >= 0) changes that channel's scale; elsewhere it zooms
    // the time axis.
    const TViewChanges changes =
        a.Channel >= 0 ? TViewChanges(TViewChange::Scales) : TViewChanges(TViewChange::ViewRange);
    if (a.RefreshStats) {
        MarkWithStatistics(changes);
    } else {
        Mark(changes);
    }
    return a;
}

void TViewController::RequestStatistics(bool Force) {
    // A later MarkWithStatistics in the same batch clears this again, so the last request wins.
    FForce = Force;
    Mark(TViewChange::Statistics);
}

void TViewController::SetHistogramRange(THistogramRange range) {
    // Picking the current range does nothing: no refresh and no signal.
    if (range == FHistogramRange) return;
    FHistogramRange = range;
    RequestStatistics(false);
}

void TViewController::SetDownsampling(bool on) {
    FModel.FDownsampling = on;
    // Coarse levels are built only when switching on over a record without them; switching off
    // keeps them.
    if (on && !FModel.HasCoarseLevels()) FModel.MakeLOD();
    Mark(TViewChange::Level);
}

void TViewController::SetColors(const TTheme &colors) {
    FColors = colors;
    Mark(TViewChange::Theme);
}

void TViewController::ViziersChanged() { Mark(TViewChange::Viziers); }

void TViewController::SetMeasuring(bool on) {
    if (on) {
        FMeasure = InitialCursors(FModel.Time.ViewMin, FModel.Time.ViewMax);
    } else {
        FMeasure.reset();
    }
    Mark(TViewChange::Measure);
}

void TViewController::MoveMeasureCursor(TMeasureCursor which, double x) {
    if (!FMeasure || which == TMeasureCursor::None) return;
    // x is clamped to [0, PlotWidth] first, so x = -5 sets the cursor to the time of column 0;
    // with measuring off or cursor None nothing moves.
    const double t = FModel.Time.PixelToTime(std::clamp(x, 0.0, static_cast<double>(FModel.Time.PlotWidth)));
    (which == TMeasureCursor::A ? FMeasure->A : FMeasure->B) = t;
    Mark(TViewChange::Measure);
}

void TViewController::SetMeasureChannel(int channel) {
    FMeasureChannel = channel;
    Mark(TViewChange::Measure);
}

int TViewController::MeasureChannel() const {
    // An out-of-range or hidden channel reads as -1, which ShownChannels takes as every shown
    // channel.
    if (FMeasureChannel < 0 || FMeasureChannel >= TViewModel::kChannels) return -1;
    return FModel.FChannels.GetItem(FMeasureChannel).Visible ? FMeasureChannel : -1;
}

namespace {

// A text with one part.
TReadoutText Single(std::string text) { return TReadoutText{{{std::move(text), 0}}}; }

}  // namespace

TReadoutText TViewController::MeasureReadoutText() const {
    if (!FMeasure) return {};
    const std::vector<TReadoutChannel> channels = ShownChannels(MeasureChannel());
    std::optional<TReadoutText> text = MeasureText(channels, *FMeasure, FTimeBase, LocaleDecimalSeparator());
    // Off gives an empty text; no samples between the cursors gives kMeasureNoSamples alone.
    return text ? *text : Single(kMeasureNoSamples);
}

TReadoutText TViewController::MeasureStatisticsText() const {
    if (!FMeasure) return {};
    const std::vector<TReadoutChannel> channels = ShownChannels(MeasureChannel());
    std::optional<TReadoutText> text = velinta::MeasureStatisticsText(channels, *FMeasure, LocaleDecimalSeparator());
    return text ? *text : Single(kMeasureNoSamples);
}

}  // namespace velinta
