#include <gtest/gtest.h>

#include "core/viewer/channels.h"
#include "core/viewer/histogram_view.h"

namespace velinta {
namespace {

// The histogram's own axes on a plot of 200 x 100 pixels at (50, 10).
const TPlotPixels kPlot{50, 10, 200, 100};
const THistogramRanges kOwn{{-100, 100}, {0, 100}};

TEST(HistogramView, BarExtentCoversTheShownBarsOnly) {
    TChannelList channels;
    EXPECT_FALSE(BarExtent(channels).has_value());

    TBarSeries &shown = channels.GetItem(1).HistogramSeries;
    for (int k = 0; k < 10; ++k) shown.Add(20.0 * k - 90, 10);
    TBarSeries &hidden = channels.GetItem(0).HistogramSeries;
    hidden.Add(-500, 1);
    hidden.Add(500, 1);
    hidden.Active = false;
    const std::optional<TBarExtent> e = BarExtent(channels);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Min, -90);
    EXPECT_EQ(e->Max, 90);
    EXPECT_EQ(e->Spacing, 20);
    EXPECT_EQ(OwnHistogramRanges(e), kOwn);

    // A single bar has no neighbour: a spacing of 1, with room for ten around it.
    shown.Clear();
    shown.Add(30, 100);
    EXPECT_EQ(OwnHistogramRanges(BarExtent(channels)), (THistogramRanges{{25, 35}, {0, 100}}));
    // Without bars only the percent axis has a range.
    shown.Clear();
    EXPECT_EQ(OwnHistogramRanges(BarExtent(channels)), (THistogramRanges{{0, 0}, {0, 100}}));
}

TEST(HistogramView, ZoomTakesTheRectanglesValuesInEitherOrder) {
    // Columns 100 and 200 are -50 and 50; rows 30 and 90 are 80 % and 20 %.
    const THistogramRanges expected{{-50, 50}, {20, 80}};
    EXPECT_EQ(ZoomToPixels(kOwn, kPlot, 100, 30, 200, 90), expected);
    EXPECT_EQ(ZoomToPixels(kOwn, kPlot, 200, 90, 100, 30), expected);
    // A second zoom works in the values of the first.
    EXPECT_EQ(ZoomToPixels(expected, kPlot, 50, 110, 250, 10), expected);
}

TEST(HistogramView, PanMovesTheRangesAgainstTheMouse) {
    // Bars dragged 20 px right and 10 px down: the axes show what lay left and above.
    EXPECT_EQ(PanByPixels(kOwn, kPlot, 20, 10), (THistogramRanges{{-120, 80}, {10, 110}}));
    EXPECT_EQ(PanByPixels(kOwn, kPlot, 0, 0), kOwn);
    EXPECT_EQ(PanByPixels(kOwn, TPlotPixels{50, 10, 0, 100}, 20, 10), kOwn);
    EXPECT_EQ(PixelToValues(kOwn, TPlotPixels{50, 10, 200, 0}, 100, 50).X, -100);
}

}  // namespace
}  // namespace velinta
