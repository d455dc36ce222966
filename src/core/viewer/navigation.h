#pragma once

// Moving through a record in time: the pure arithmetic of the "Вид" commands,
// the mouse wheel and the mouse drags of the channel chart.
//
// Who calls it: TViewModel holds one TTimeView (Time); the view controller's
// navigation commands (the "Вид" menu, keys, wheel and drags) change it and
// then decide what follows (a statistics refresh, a new level of detail).
// Drags are classified by ClassifyLeftDrag (through mouse_drag.h), the wheel
// by WheelAction; the overview strip draws the view model's OverviewWindow (OverviewBand).
//
// Times are TDateTime days; pixels are counted from the plot's left edge.

#include <cstdint>
#include <optional>
#include <span>

namespace velinta {

inline constexpr float kZoomInFactor = 1.2f;
inline constexpr float kZoomOutFactor = 0.8f;
inline constexpr double kPanStepShare = 1.0 / 20.0;
inline constexpr double kOnePixelPerSecond = 1.0 / 86400.0;  // days per pixel
// A left drag zooms only when the rectangle exceeds this in both directions.
inline constexpr int kMinZoomRectPixels = 16;

// The dragged zoom rectangle: a silver outline without fill.
inline constexpr std::uint32_t kZoomRectOutline = 0xFFC0C0C0;

// The time axis of the channel chart and what bounds it.
struct TTimeView {
    // The axis range before the first zoom since the last undo.
    struct TSaved {
        bool Automatic = true;
        double Min = 0;
        double Max = 0;
    };

    double ViewMin = 0;  // the view: time axis minimum and maximum
    double ViewMax = 0;
    bool Automatic = true;  // the axis follows the data (the whole record)
    bool HasData = false;   // channels 1 and 2 hold at least one sample
    double DataMin = 0;     // their time extent
    double DataMax = 0;
    int PlotWidth = 0;  // plot rectangle, pixels
    std::optional<TSaved> Saved;

    // A new record: shown whole, nothing to undo.
    void SetRecord(bool hasData, double dataMin, double dataMax);

    // The combined range: the record's extent joined with the view.
    double getminx() const;
    double getmaxx() const;

    // Pixel column (from the plot's left edge) <-> time.
    double PixelToTime(double px) const;
    double TimeToPixel(double t) const;

    // "Вся запись": undoes the zoom and always ends showing the whole record,
    // also after the view was only panned.
    void ZoomFit();
    // The chart's undo: the range saved at the first zoom since the last
    // undo comes back (an automatic axis shows the whole record again);
    // without a zoom since then nothing changes.
    void UndoZoom();

    // Zoom about the centre: sx > 1 narrows the view, sx < 1 widens it. Each
    // end is clamped to the combined range on its own, then both are snapped
    // to whole pixels of the current view.
    void ZoomC(float sx);
    // One second per pixel about the centre, clamped and snapped the same way.
    void ZoomC2();
    // Zoom to the columns [left, right] of a dragged rectangle (pixels,
    // either order), limited to the plot.
    void ZoomPixels(double left, double right);
    // Zoom to exactly the times [t1, t2] (either order), not snapped to pixels, each end cut to the
    // combined range; nothing changes when no width is left.
    void ZoomRange(double t1, double t2);

    // "Сдвиг вначало", "Сдвиг вконец": the view keeps its width and starts at
    // the combined range's start, or ends at its end.
    void Pan1();
    void Pan100();
    // "Сдвиг влево", "Сдвиг вправо": a twentieth of the view, shortened so the
    // view stops exactly at the combined range's edge.
    void PanLeft();
    void PanRight();
    // A right-button drag of dx pixels (positive: to the right, towards the
    // past), kept inside the combined range.
    void PanPixels(double dx);

    struct TBand {
        double Left = 0;
        double Right = 0;
    };
    // The view's band in an overview strip `width` pixels wide; 0, 0 when the
    // combined range has no width.
    TBand OverviewBand(double width) const;

private:
    void ZoomTo(double nx1, double nx2, double lo, double hi);
    // Shifts both ends by `offset`; an end that meets `limit` lands on it exactly.
    void Scroll(double offset, bool clamped, double limit);
};

// What a left-button drag from (x0, y0) to (x1, y1) does on release.
enum class TLeftDrag { None, Zoom, Undo };
TLeftDrag ClassifyLeftDrag(double x0, double y0, double x1, double y1);

// The axis zone of a visible channel (GetAxisRect in pixels, Full): the
// strip left of the plot where its labels and title are drawn.
struct TAxisZone {
    int Channel = 0;  // 0-based
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

// The channel whose axis zone holds the point (a later zone wins), or -1.
int WheelZone(std::span<const TAxisZone> zones, double x, double y);

// What one turn of the wheel does.
struct TWheelAction {
    int Channel = -1;      // a channel's zone: step its scale; -1: the time axis
    int ScaleStep = 0;     // -1: next smaller half-range, +1: next wider
    float ZoomFactor = 0;  // time zoom factor for ZoomC, 0 for none
    bool RefreshStats = false;
};
TWheelAction WheelAction(std::span<const TAxisZone> zones, double x, double y, int wheelDelta);

}  // namespace velinta
