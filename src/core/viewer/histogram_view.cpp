/*
 * Converts between the histogram's pixels and axis values. BarExtent scans the active bar series
 * of all channels for the overall x extent and the smallest neighbour gap, and OwnHistogramRanges
 * pads that into the bottom axis. Zoom and pan map mouse pixels through PixelToValues on the
 * ranges currently shown, so each result builds on the ranges passed in.
 */
#include "core/viewer/histogram_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/viewer/channels.h"

namespace velinta {

std::optional<TBarExtent> BarExtent(const TChannelList &channels) {
    double xmin = std::numeric_limits<double>::infinity();
    double xmax = -xmin;
    double spacing = std::numeric_limits<double>::infinity();
    for (int k = 0; k < channels.GetCount(); ++k) {
        const TBarSeries &s = channels.GetItem(k).HistogramSeries;
        if (!s.Active) continue;
        for (std::size_t i = 0; i < s.XValues.size(); ++i) {
            xmin = std::min(xmin, s.XValues[i]);
            xmax = std::max(xmax, s.XValues[i]);
            // Gaps are measured only between neighbours of one series in stored order; fabs lets
            // descending x values count too.
            if (i > 0) spacing = std::min(spacing, std::fabs(s.XValues[i] - s.XValues[i - 1]));
        }
    }
    // With no active bar, xmin stays +inf and xmax -inf, so this test fails.
    if (!(xmax >= xmin)) return std::nullopt;
    // A single bar leaves the spacing infinite and repeated x values give 0; both fall back to 1.
    if (!std::isfinite(spacing) || spacing <= 0) spacing = 1;
    return TBarExtent{xmin, xmax, spacing};
}

THistogramRanges OwnHistogramRanges(const std::optional<TBarExtent> &bars) {
    THistogramRanges r;
    // Left is 0..100 even without bars, while Bottom stays 0..0.
    r.Left = {0, kHistogramPercentMax};
    if (!bars) return r;
    // A lone bar (every sample alike) stands as one bin of the fewest the
    // histogram lays out, not across the whole plot.
    const double half = bars->Min == bars->Max ? kLoneBarRoom / 2 * bars->Spacing : bars->Spacing / 2;
    r.Bottom = {bars->Min - half, bars->Max + half};
    return r;
}

TAxisPoint PixelToValues(const THistogramRanges &shown, const TPlotPixels &plot, double x, double y) {
    const TAxisSpan &bx = shown.Bottom;
    const TAxisSpan &ly = shown.Left;
    // A plot without area maps every pixel to the lower-left values instead of dividing by zero.
    if (!(plot.Width > 0) || !(plot.Height > 0)) return {bx.Min, ly.Min};
    // Pixel rows grow downward while values grow upward: with Height 200 and left 0..100, a pixel
    // 50 rows below Top reads 75.
    return {bx.Min + (x - plot.Left) / plot.Width * (bx.Max - bx.Min),
            ly.Min + (plot.Top + plot.Height - y) / plot.Height * (ly.Max - ly.Min)};
}

THistogramRanges ZoomToPixels(const THistogramRanges &shown, const TPlotPixels &plot, double x0, double y0, double x1,
                              double y1) {
    const TAxisPoint a = PixelToValues(shown, plot, x0, y0);
    const TAxisPoint b = PixelToValues(shown, plot, x1, y1);
    return {{std::min(a.X, b.X), std::max(a.X, b.X)}, {std::min(a.Y, b.Y), std::max(a.Y, b.Y)}};
}

THistogramRanges PanByPixels(const THistogramRanges &shown, const TPlotPixels &plot, double dx, double dy) {
    if (!(plot.Width > 0) || !(plot.Height > 0)) return shown;
    // Dragging the bars to the right shows what lies left of them: the range moves the other way.
    const double vx = -dx / plot.Width * (shown.Bottom.Max - shown.Bottom.Min);
    const double vy = dy / plot.Height * (shown.Left.Max - shown.Left.Min);
    return {{shown.Bottom.Min + vx, shown.Bottom.Max + vx}, {shown.Left.Min + vy, shown.Left.Max + vy}};
}

}  // namespace velinta
