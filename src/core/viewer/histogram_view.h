#pragma once

#include <optional>

namespace velinta {

class TChannelList;

// The histogram chart's axes: their own ranges (the bars' extent along the
// bottom, 0..100 percent up the left), or those of a zoom or pan.

struct TAxisSpan {
    double Min = 0;
    double Max = 0;
    bool operator==(const TAxisSpan &) const = default;
};

struct THistogramRanges {
    TAxisSpan Bottom;
    TAxisSpan Left;
    bool operator==(const THistogramRanges &) const = default;
};

// The plot rectangle in pixels.
struct TPlotPixels {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

inline constexpr double kHistogramPercentMax = 100;

// The bars of the shown (active) bar series: their extent and the distance
// between neighbours (1 with a single bar); nothing without bars.
struct TBarExtent {
    double Min = 0;
    double Max = 0;
    double Spacing = 1;
};
std::optional<TBarExtent> BarExtent(const TChannelList &channels);

// The axes' own ranges: half a spacing beyond the outer bars (nothing along
// the bottom without bars), 0..100 up the left. A single bar gets room for
// kLoneBarRoom spacings around it.
inline constexpr double kLoneBarRoom = 10;
THistogramRanges OwnHistogramRanges(const std::optional<TBarExtent> &bars);

// A pixel of the plot in axis values.
struct TAxisPoint {
    double X = 0;
    double Y = 0;
};
TAxisPoint PixelToValues(const THistogramRanges &shown, const TPlotPixels &plot, double x, double y);

// Both axes zoomed to the rectangle between two pixels (either order).
THistogramRanges ZoomToPixels(const THistogramRanges &shown, const TPlotPixels &plot, double x0, double y0, double x1,
                              double y1);
// Both axes moved so that the bars follow the mouse by (dx, dy) pixels; a
// plot without area stays as it is.
THistogramRanges PanByPixels(const THistogramRanges &shown, const TPlotPixels &plot, double dx, double dy);

}  // namespace velinta
