/*
 * TTimeView holds the visible time range in days and the plot width in pixels. Zooms go through
 * ZoomTo or ShowTimes. These save the view only when none is saved yet, so UndoZoom returns to the
 * view before the first zoom of a chain; ZoomFit and SetRecord drop that saved view. Pans go
 * through Scroll, which places a clamped edge exactly on its limit. Bounds come from
 * getminx/getmaxx. The free functions classify left drags and map wheel turns either to an axis
 * scale step or to a time zoom.
 */
#include "core/viewer/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velinta {

// Without data the range becomes 0..0; either way the view is refitted and the saved zoom is
// dropped.
void TTimeView::SetRecord(bool hasData, double dataMin, double dataMax) {
    HasData = hasData;
    DataMin = hasData ? dataMin : 0;
    DataMax = hasData ? dataMax : 0;
    ZoomFit();
}

// The bounds widen to take in the view itself, so a view lying past the data can still pan and
// zoom within it.
double TTimeView::getminx() const { return HasData ? std::min(ViewMin, DataMin) : ViewMin; }
double TTimeView::getmaxx() const { return HasData ? std::max(ViewMax, DataMax) : ViewMax; }

// Pixel 0 maps to ViewMin and PlotWidth maps to ViewMax; a plot with no width gives ViewMin.
double TTimeView::PixelToTime(double px) const {
    if (PlotWidth <= 0) return ViewMin;
    return ViewMin + px * (ViewMax - ViewMin) / PlotWidth;
}

double TTimeView::TimeToPixel(double t) const {
    const double w = ViewMax - ViewMin;
    if (!(w > 0)) return 0;
    return (t - ViewMin) * PlotWidth / w;
}

void TTimeView::ZoomFit() {
    Saved.reset();
    Automatic = true;
    ViewMin = DataMin;
    ViewMax = DataMax;
}

// A saved automatic view is refitted to the current data rather than to stored numbers.
void TTimeView::UndoZoom() {
    if (!Saved) return;
    if (Saved->Automatic) {
        Automatic = true;
        ViewMin = DataMin;
        ViewMax = DataMax;
    } else {
        Automatic = false;
        ViewMin = Saved->Min;
        ViewMax = Saved->Max;
    }
    Saved.reset();
}

// The chart zooms to a pixel rectangle of the current view, so both ends
// land on whole pixels. An end clamped to the combined range stays exactly on
// its edge, and snapping never carries an end beyond it. When snapping would
// leave less than a pixel (one second per pixel from a view of months), the
// exact ends are used instead of collapsing the view.
void TTimeView::ZoomTo(double nx1, double nx2, double lo, double hi) {
    const double a = ViewMin;
    const double w = ViewMax - ViewMin;
    if (PlotWidth > 0 && w > 0) {
        // For a view of 0..10 over 100 pixels, t = 3.14 lands on pixel round(31.4) = 31, which is
        // t = 3.1.
        const auto snap = [&](double t) { return a + std::nearbyint((t - a) * PlotWidth / w) * w / PlotWidth; };
        const double s1 = nx1 <= lo ? lo : std::max(snap(nx1), lo);
        const double s2 = nx2 >= hi ? hi : std::min(snap(nx2), hi);
        if (s2 > s1) {
            nx1 = s1;
            nx2 = s2;
        }
    }
    if (!(nx2 > nx1)) return;  // nothing to show: the view stays
    if (!Saved) Saved = TSaved{Automatic, ViewMin, ViewMax};
    Automatic = false;
    ViewMin = nx1;
    ViewMax = nx2;
}

// A factor sx above 1 narrows the view around its centre: 0..10 with sx = 2 becomes 2.5..7.5. A
// factor of zero, below zero or NaN is ignored.
void TTimeView::ZoomC(float sx) {
    if (!(sx > 0)) return;
    const double lo = getminx(), hi = getmaxx();
    const double cx = (ViewMin + ViewMax) / 2;
    const double dx = ViewMax - ViewMin;
    double nx1 = cx - dx / (2 * static_cast<double>(sx));
    double nx2 = nx1 + dx / static_cast<double>(sx);
    ZoomTo(std::max(nx1, lo), std::min(nx2, hi), lo, hi);
}

// Centres a view of PlotWidth times kOnePixelPerSecond on the current centre, clamped to the
// bounds.
void TTimeView::ZoomC2() {
    const double lo = getminx(), hi = getmaxx();
    const double cx = (ViewMin + ViewMax) / 2;
    const double dx = PlotWidth * kOnePixelPerSecond;
    double nx1 = cx - dx / 2;
    double nx2 = nx1 + dx;
    ZoomTo(std::max(nx1, lo), std::min(nx2, hi), lo, hi);
}

// Either order of ends works; both are clamped to 0..PlotWidth before they are turned into times.
void TTimeView::ZoomPixels(double left, double right) {
    const double l = std::clamp(std::min(left, right), 0.0, static_cast<double>(std::max(PlotWidth, 0)));
    const double r = std::clamp(std::max(left, right), 0.0, static_cast<double>(std::max(PlotWidth, 0)));
    ZoomTo(PixelToTime(l), PixelToTime(r), getminx(), getmaxx());
}

// Like ZoomTo, but it clamps to the bounds without snapping to pixels.
void TTimeView::ShowTimes(double from, double to) {
    from = std::max(from, getminx());
    to = std::min(to, getmaxx());
    if (!(to > from)) return;
    if (!Saved) Saved = TSaved{Automatic, ViewMin, ViewMax};
    Automatic = false;
    ViewMin = from;
    ViewMax = to;
}

// A zero offset leaves everything as it is, including Automatic.
void TTimeView::Scroll(double offset, bool clamped, double limit) {
    if (offset == 0) return;
    ViewMin += offset;
    ViewMax += offset;
    if (clamped) {
        // a + (b - a) need not give b exactly; the edge must be met exactly.
        (offset < 0 ? ViewMin : ViewMax) = limit;
    }
    Automatic = false;
}

void TTimeView::Pan1() {
    const double lo = getminx();
    Scroll(lo - ViewMin, true, lo);
}

void TTimeView::Pan100() {
    const double hi = getmaxx();
    Scroll(hi - ViewMax, true, hi);
}

// The step is kPanStepShare of the view, cut short so that it lands exactly on the lower bound.
void TTimeView::PanLeft() {
    const double lo = getminx();
    double step = (ViewMax - ViewMin) * kPanStepShare;
    const bool clamped = ViewMin - lo < step;
    if (clamped) step = ViewMin - lo;
    Scroll(-step, clamped, lo);
}

void TTimeView::PanRight() {
    const double hi = getmaxx();
    double step = (ViewMax - ViewMin) * kPanStepShare;
    const bool clamped = hi - ViewMax < step;
    if (clamped) step = hi - ViewMax;
    Scroll(step, clamped, hi);
}

// Dragging right moves the view to earlier times. A view of 0..10 over 100 pixels with dx = 10
// gives an offset of -1.
void TTimeView::PanPixels(double dx) {
    if (PlotWidth <= 0) return;
    const double lo = getminx(), hi = getmaxx();
    double offset = -dx * (ViewMax - ViewMin) / PlotWidth;
    bool clamped = false;
    if (offset < lo - ViewMin) {
        offset = lo - ViewMin;
        clamped = true;
    } else if (offset > hi - ViewMax) {
        offset = hi - ViewMax;
        clamped = true;
    }
    Scroll(offset, clamped, offset < 0 ? lo : hi);
}

// With bounds 0..100, a view of 25..50 and a width of 200, the band is 50..100 pixels; bounds with
// no width give an empty band.
TTimeView::TBand TTimeView::OverviewBand(double width) const {
    const double lo = getminx(), hi = getmaxx();
    if (!(hi - lo > 0)) return {};
    return {width * (ViewMin - lo) / (hi - lo), width * (ViewMax - lo) / (hi - lo)};
}

// A rightward drag zooms only when it is larger than kMinZoomRectPixels both across and down. Any
// leftward drag undoes. A drag with no horizontal movement does nothing.
TLeftDrag ClassifyLeftDrag(double x0, double y0, double x1, double y1) {
    if (x1 > x0) {
        return x1 - x0 > kMinZoomRectPixels && std::fabs(y1 - y0) > kMinZoomRectPixels ? TLeftDrag::Zoom
                                                                                       : TLeftDrag::None;
    }
    return x1 < x0 ? TLeftDrag::Undo : TLeftDrag::None;
}

// Zone edges are half-open; the last matching zone wins, and -1 means no zone.
int WheelZone(std::span<const TAxisZone> zones, double x, double y) {
    int zone = -1;
    for (const TAxisZone &z : zones) {
        if (x >= z.Left && x < z.Right && y >= z.Top && y < z.Bottom) zone = z.Channel;
    }
    return zone;
}

// Over an axis zone the wheel steps that channel's scale. Elsewhere it zooms time and asks for the
// statistics to be refreshed. A delta of zero gives step 0 or factor 0.
TWheelAction WheelAction(std::span<const TAxisZone> zones, double x, double y, int wheelDelta) {
    TWheelAction a;
    a.Channel = WheelZone(zones, x, y);
    if (a.Channel >= 0) {
        // Wheel up: the next smaller half-range, so the curve grows.
        a.ScaleStep = wheelDelta > 0 ? -1 : (wheelDelta < 0 ? 1 : 0);
        return a;
    }
    a.ZoomFactor = wheelDelta > 0 ? kZoomOutFactor : (wheelDelta < 0 ? kZoomInFactor : 0.0f);
    a.RefreshStats = true;
    return a;
}

}  // namespace velinta
