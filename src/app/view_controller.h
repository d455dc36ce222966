#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QFlags>
#include <QObject>

#include "core/viewer/measure.h"
#include "core/viewer/nearest.h"
#include "core/viewer/readout_text.h"
#include "core/viewer/statistics.h"
#include "core/viewer/theme.h"
#include "core/viewer/time_text.h"
#include "core/viewer/view_model.h"

namespace velinta {

class TJEXData;
class TVizierList;

// What changed in the viewer since the last notification.
enum class TViewChange : unsigned {
    ViewRange = 1u << 0,   // the time axis moved or zoomed
    Level = 1u << 1,       // the level of detail was chosen anew
    Statistics = 1u << 2,  // the statistics row's texts were recomputed
    // The histogram's axes return to their own ranges: its bars were refilled
    // (one channel shown) or the whole record was asked for.
    HistogramReset = 1u << 3,
    Theme = 1u << 4,     // the charts' colours
    Channels = 1u << 5,  // the shown channels or the mode
    Scales = 1u << 6,    // the channel axes' ranges or titles
    Viziers = 1u << 7,   // the level lines
    Measure = 1u << 8,   // the A and B cursors
};
Q_DECLARE_FLAGS(TViewChanges, TViewChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(TViewChanges)

// The user's decimal separator, as every number of the viewer shows it.
char LocaleDecimalSeparator();

// Every change of the viewer's state goes through here. The controller
// changes the model, does the work that follows from the change (the
// statistics pass, the level-of-detail choice) once, and then tells the
// views what changed in one notification. Changes made while a batch is
// open (one user command) are announced together when the outermost batch
// closes; a change outside any batch is announced at once.
class TViewController : public QObject {
    Q_OBJECT
public:
    explicit TViewController(TViewModel &model, QObject *parent = nullptr);

    class TBatch {
    public:
        explicit TBatch(TViewController &controller);
        ~TBatch();
        TBatch(const TBatch &) = delete;
        TBatch &operator=(const TBatch &) = delete;

    private:
        TViewController &FController;
    };

    const TViewModel &Model() const { return FModel; }
    // The mutable model for the charts' own bookkeeping (their pixel size).
    TViewModel &Model() { return FModel; }

    // The record to show (not owned), and the level lines that follow the shown channels.
    void SetRecord(const TJEXData *record);
    void SetViziers(TVizierList *viziers) { FViziers = viziers; }

    // One-time axis set-up: titles, ranges from the current rungs.
    void SetUpAxes();
    // A freshly bound record: its series, their levels of detail, the
    // widest rung of each ladder and the axis titles.
    void TakeRecord();

    // The commands of "Вид" and of the chart's mouse. The controller decides which of them refresh
    // the statistics: every step that moves the view or changes the shown channels refreshes them
    // over the new view, once; "Вся запись", an undone drag, a dragged pan and a scale step keep
    // the row as it is until the next step.

    // Selects channels and mode (series, axis bands and level lines follow); false (nothing
    // changed) when refused.
    bool SetView(TSes s, TViMo m);
    // "Автомасштаб": every shown channel's scale fits the samples in view.
    void AutoScale();
    void ZoomFit();
    void ZoomIn();
    void ZoomOut();
    // One pixel per second about the centre of the view.
    void Zoom101();
    void ZoomPixels(double left, double right);
    void ZoomRange(double t1, double t2);
    void UndoZoom();
    void PanPixels(double dx);
    void Pan1();
    void Pan100();
    void PanLeft();
    void PanRight();
    // The wheel at (x, y) in chart pixels: a channel's scale or a time zoom.
    TWheelAction MouseWheel(double x, double y, int wheelDelta);

    // A statistics refresh over the whole record (Force) or the view; the
    // last request of a batch wins. It ends with a new level-of-detail choice.
    void RequestStatistics(bool Force);
    // Where the histogram's bins lie: over the data in view (at start) or over
    // the channel's scale. A change refreshes the statistics over the view.
    void SetHistogramRange(THistogramRange range);
    THistogramRange HistogramRange() const { return FHistogramRange; }
    // Level-of-detail drawing on or off; switched on over a record loaded
    // without coarser levels, they are built now.
    void SetDownsampling(bool on);

    void SetColors(const TTheme &colors);
    const TTheme &Colors() const { return FColors; }
    // The level lines' own settings changed.
    void ViziersChanged();

    // How the record's times read: elapsed for a record without a date, with
    // milliseconds for fast samples. Follows each record taken.
    const TTimeBase &TimeBase() const { return FTimeBase; }
    // The shown channels that hold samples, in order, named as the record
    // names them; only channel `only` (0-based) of them unless it is -1.
    std::vector<TReadoutChannel> ShownChannels(int only = -1) const;

    // The time under column x of the plot and the value of every shown
    // channel's sample nearest to it.
    std::optional<TPointReadout> PointReadoutAt(double x) const;

    // A and B measuring cursors: switched on they stand a third and two
    // thirds into the view, and then keep their record times whatever the
    // view does; a new record places them afresh.
    void SetMeasuring(bool on);
    bool Measuring() const { return FMeasure.has_value(); }
    const std::optional<TMeasureCursors> &MeasureCursors() const { return FMeasure; }
    // Puts a cursor at column x of the plot (kept inside the plot).
    void MoveMeasureCursor(TMeasureCursor which, double x);
    // The channel the cursors read (0-based), or -1 for every shown one. A
    // channel that is not shown reads as -1.
    void SetMeasureChannel(int channel);
    int MeasureChannel() const;
    // The read-out and the statistics between the cursors, over the measured
    // channels; no parts while off, kMeasureNoSamples alone without samples.
    TReadoutText MeasureReadoutText() const;
    TReadoutText MeasureStatisticsText() const;

    // The texts of the last statistics refresh, Label1 to Label11.
    const TStatLabels &StatTexts() const { return FStatTexts; }

signals:
    void Changed(velinta::TViewChanges changes);

private:
    void Mark(TViewChanges changes);
    // `changes` and a statistics refresh over the view.
    void MarkWithStatistics(TViewChanges changes);
    void Flush();
    void RunStatistics(bool Force);

    TViewModel &FModel;
    TVizierList *FViziers = nullptr;
    TTheme FColors = LightTheme();
    TStatLabels FStatTexts;
    std::optional<TMeasureCursors> FMeasure;
    int FMeasureChannel = -1;
    TTimeBase FTimeBase;
    int FDepth = 0;
    TViewChanges FPending;
    bool FForce = false;
    THistogramRange FHistogramRange = THistogramRange::Data;
};

}  // namespace velinta
