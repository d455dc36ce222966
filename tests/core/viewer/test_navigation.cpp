#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/viewer/navigation.h"

namespace velinta {
namespace {

constexpr double kSecond = 1.0 / 86400.0;

// A record of one day on a plot 600 px wide, shown whole.
struct NavigationFixture : ::testing::Test {
    TTimeView v;
    NavigationFixture() {
        v.PlotWidth = 600;
        v.SetRecord(true, 0.0, 1.0);
    }
    void Show(double from, double to) {
        v.ViewMin = from;
        v.ViewMax = to;
        v.Automatic = false;
    }
    double Width() const { return v.ViewMax - v.ViewMin; }
    // An end lies on a whole pixel of the view it was zoomed from.
    static bool OnPixel(double t, double from, double to, int width) {
        const double px = (t - from) * width / (to - from);
        return std::fabs(px - std::round(px)) < 1e-6;
    }
};

TEST_F(NavigationFixture, ShiftsLeaveTheWholeRecordUnchanged) {
    const std::function<void(TTimeView &)> steps[] = {
        &TTimeView::PanLeft,
        &TTimeView::PanRight,
        &TTimeView::Pan1,
        &TTimeView::Pan100,
    };
    for (const auto &step : steps) {
        step(v);
        EXPECT_EQ(v.ViewMin, 0.0);
        EXPECT_EQ(v.ViewMax, 1.0);
    }
}

TEST_F(NavigationFixture, ZoomInThenOutIsAboutFourPercentWider) {
    Show(0.4, 0.5);
    v.ZoomC(kZoomInFactor);
    EXPECT_TRUE(OnPixel(v.ViewMin, 0.4, 0.5, 600));
    EXPECT_TRUE(OnPixel(v.ViewMax, 0.4, 0.5, 600));
    EXPECT_NEAR(Width(), 0.1 / 1.2, 0.1 / 600);
    v.ZoomC(kZoomOutFactor);
    EXPECT_NEAR(Width() / 0.1, 1.0 / (1.2 * 0.8), 2.0 / 600);
    EXPECT_NEAR((v.ViewMin + v.ViewMax) / 2, 0.45, 0.1 / 600);
}

TEST_F(NavigationFixture, ZoomOutNearTheStartClampsOnlyTheLeftEnd) {
    Show(0.01, 0.11);
    v.ZoomC(kZoomOutFactor);
    EXPECT_EQ(v.ViewMin, 0.0);
    EXPECT_NEAR(v.ViewMax, 0.06 + 0.0625, 0.1 / 600);  // the right end as unclamped
    EXPECT_LT(Width(), 1.25 * 0.1);

    // Wider than the record: both ends land exactly on its edges.
    Show(0.2, 0.9);
    for (int i = 0; i < 5; ++i) v.ZoomC(kZoomOutFactor);
    EXPECT_EQ(v.ViewMin, 0.0);
    EXPECT_EQ(v.ViewMax, 1.0);
}

TEST_F(NavigationFixture, RightStepsMoveByTheViewWidthOrStopExactlyAtTheEnd) {
    struct Case {
        double from, to, endFrom, endTo;
    } cases[] = {
        {0.2, 0.3, 0.3, 0.4},  // twenty twentieths: one view width
        {0.6, 0.9, 0.7, 1.0},  // the end stops it: last step shortened
    };
    for (const Case &c : cases) {
        Show(c.from, c.to);
        for (int i = 0; i < 20; ++i) v.PanRight();
        EXPECT_NEAR(v.ViewMin, c.endFrom, 1e-12);
        EXPECT_NEAR(v.ViewMax, c.endTo, 1e-12);
    }
    // After a zoom in from the whole record: the view ends exactly at the end.
    v.ZoomFit();
    v.ZoomC(kZoomInFactor);
    const double width = Width();
    for (int i = 0; i < 20; ++i) v.PanRight();
    EXPECT_EQ(v.ViewMax, 1.0);
    EXPECT_NEAR(Width(), width, 1e-12);
    v.PanRight();
    EXPECT_EQ(v.ViewMax, 1.0);

    for (int i = 0; i < 40; ++i) v.PanLeft();
    EXPECT_EQ(v.ViewMin, 0.0);
    EXPECT_NEAR(Width(), width, 1e-12);
}

TEST_F(NavigationFixture, JumpsToStartAndEndKeepTheWidth) {
    Show(0.4, 0.5);
    v.Pan1();
    EXPECT_EQ(v.ViewMin, 0.0);
    EXPECT_NEAR(v.ViewMax, 0.1, 1e-12);
    v.Pan100();
    EXPECT_EQ(v.ViewMax, 1.0);
    EXPECT_NEAR(v.ViewMin, 0.9, 1e-12);
}

TEST_F(NavigationFixture, OnePixelPerSecondAboutTheCentre) {
    Show(0.5, 0.5 + 3600 * kSecond);  // one hour: 6 s per pixel
    v.ZoomC2();
    EXPECT_NEAR(Width() / kSecond, 600, 1e-6);  // ten minutes
    EXPECT_NEAR((v.ViewMin + v.ViewMax) / 2, 0.5 + 1800 * kSecond, 1e-9);

    // From a view of three months a pixel of the old view is hours wide: the
    // ten minutes are kept rather than snapped away to nothing.
    v.SetRecord(true, 0.0, 90.0);
    v.ZoomC2();
    EXPECT_NEAR(Width() / kSecond, 600, 1e-3);
    EXPECT_NEAR((v.ViewMin + v.ViewMax) / 2, 45.0, 1e-9);
}

TEST_F(NavigationFixture, UndoReturnsToTheRangeBeforeTheFirstZoom) {
    v.ZoomC(kZoomInFactor);
    v.ZoomC(kZoomInFactor);
    v.UndoZoom();
    EXPECT_TRUE(v.Automatic);
    EXPECT_EQ(v.ViewMin, 0.0);
    EXPECT_EQ(v.ViewMax, 1.0);

    // Panned, then zoomed: the undo brings back the panned range.
    Show(0.2, 0.4);
    v.ZoomC(kZoomInFactor);
    v.PanRight();
    v.ZoomC(kZoomInFactor);
    v.UndoZoom();
    EXPECT_EQ(v.ViewMin, 0.2);
    EXPECT_EQ(v.ViewMax, 0.4);
    // Nothing zoomed since the last undo: nothing changes.
    v.PanRight();
    const double from = v.ViewMin;
    v.UndoZoom();
    EXPECT_EQ(v.ViewMin, from);
    // "Вся запись" always ends on the whole record.
    v.ZoomFit();
    EXPECT_EQ(v.ViewMin, 0.0);
    EXPECT_EQ(v.ViewMax, 1.0);
    EXPECT_FALSE(v.Saved.has_value());
}

TEST_F(NavigationFixture, DraggedRectangleZoomsToItsColumns) {
    v.ZoomPixels(400, 100);
    EXPECT_NEAR(v.ViewMin, 1.0 / 6, 1e-12);
    EXPECT_NEAR(v.ViewMax, 2.0 / 3, 1e-12);
    v.UndoZoom();
    v.ZoomPixels(300, 700);  // past the plot's right edge
    EXPECT_NEAR(v.ViewMin, 0.5, 1e-12);
    EXPECT_EQ(v.ViewMax, 1.0);
}

TEST_F(NavigationFixture, ZoomToTimesTakesThemExactlyWithinTheRecord) {
    struct Case {
        double t1, t2;
        double min, max;  // the view afterwards
    };
    const Case cases[] = {
        {0.1234567, 0.7654321, 0.1234567, 0.7654321},  // between pixels of the whole record's view
        {0.5, 0.25, 0.25, 0.5},                        // either order
        {-1, 0.5, 0.0, 0.5},                           // cut to the record
        {0.75, 2, 0.75, 1.0},
        {2, 3, 0.0, 1.0},  // nothing of the record: the view stays
        {0.5, 0.5, 0.0, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.t1 << " .. " << c.t2);
        v.ZoomFit();
        v.ZoomRange(c.t1, c.t2);
        EXPECT_EQ(v.ViewMin, c.min);
        EXPECT_EQ(v.ViewMax, c.max);
        // Undone like any zoom.
        v.UndoZoom();
        EXPECT_EQ(v.ViewMin, 0.0);
        EXPECT_EQ(v.ViewMax, 1.0);
        EXPECT_TRUE(v.Automatic);
    }
}

TEST_F(NavigationFixture, ZoomRangeFromAListZoomsExactlyWithinTheRecordAndIsUndone) {
    v.ZoomRange(0.25 + kSecond / 3, 0.5);
    EXPECT_EQ(v.ViewMin, 0.25 + kSecond / 3);  // no snapping to pixels
    EXPECT_EQ(v.ViewMax, 0.5);
    EXPECT_FALSE(v.Automatic);
    v.ZoomRange(-0.5, 0.1);  // cut to the record
    EXPECT_EQ(v.ViewMin, 0.0);
    EXPECT_EQ(v.ViewMax, 0.1);
    v.ZoomRange(2, 3);  // nothing of it in the record: the view stays
    EXPECT_EQ(v.ViewMax, 0.1);
    v.UndoZoom();  // back to before the first of them
    EXPECT_TRUE(v.Automatic);
    EXPECT_EQ(v.ViewMin, 0.0);
    EXPECT_EQ(v.ViewMax, 1.0);
}

TEST(LeftDrag, RulesOfTheZoomRectangle) {
    struct Case {
        double x0, y0, x1, y1;
        TLeftDrag action;
    } cases[] = {
        {0, 0, 17, 17, TLeftDrag::Zoom}, {0, 30, 17, 10, TLeftDrag::Zoom},  // upwards too
        {0, 0, 16, 40, TLeftDrag::None}, {0, 0, 40, 16, TLeftDrag::None},   // too small
        {40, 0, 39, 0, TLeftDrag::Undo}, {40, 0, 0, 40, TLeftDrag::Undo},   // right to left
        {5, 5, 5, 50, TLeftDrag::None},                                     // straight down
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ClassifyLeftDrag(c.x0, c.y0, c.x1, c.y1), c.action) << c.x0 << "," << c.y0 << " -> " << c.x1;
    }
}

TEST_F(NavigationFixture, RightDragPansWithinTheRecordWithoutZooming) {
    Show(0.4, 0.5);
    v.PanPixels(60);  // 60 of 600 px: a tenth of the view towards the past
    EXPECT_NEAR(v.ViewMin, 0.39, 1e-12);
    EXPECT_NEAR(v.ViewMax, 0.49, 1e-12);
    v.PanPixels(-6000);
    EXPECT_EQ(v.ViewMax, 1.0);
    EXPECT_NEAR(v.ViewMin, 0.9, 1e-12);
    EXPECT_FALSE(v.Saved.has_value());
}

TEST(Wheel, ZonesDecideBetweenTimeZoomAndAChannelsScale) {
    // Three channels shown: axis zones left of a plot starting at x = 100.
    const std::vector<TAxisZone> zones{
        {0, 0, 0, 100, 130},
        {1, 0, 110, 100, 260},
        {2, 0, 240, 100, 400},
    };
    struct Case {
        double x, y;
        int delta;
        int channel, step;
        float zoom;
        bool stats;
    } cases[] = {
        {50, 200, 120, 1, -1, 0, false},  // channel 2's strip: only its scale
        {50, 200, -120, 1, 1, 0, false},
        {50, 120, 120, 1, -1, 0, false},  // overlap with channel 1: the later zone
        {50, 300, 120, 2, -1, 0, false},  // channel 3's strip: no time zoom, no statistics
        {50, 10, 0, 0, 0, 0, false},
        {300, 200, 120, -1, 0, kZoomOutFactor, true},  // over the plot: time
        {300, 200, -120, -1, 0, kZoomInFactor, true},
        {300, 200, 0, -1, 0, 0, true},
    };
    for (const Case &c : cases) {
        const TWheelAction a = WheelAction(zones, c.x, c.y, c.delta);
        EXPECT_EQ(a.Channel, c.channel) << c.x << "," << c.y;
        EXPECT_EQ(a.ScaleStep, c.step) << c.x << "," << c.y;
        EXPECT_EQ(a.ZoomFactor, c.zoom) << c.x << "," << c.y;
        EXPECT_EQ(a.RefreshStats, c.stats) << c.x << "," << c.y;
    }
}

TEST_F(NavigationFixture, OverviewBandAndAnEmptyRecord) {
    Show(0.25, 0.5);
    const auto band = v.OverviewBand(800);
    EXPECT_DOUBLE_EQ(band.Left, 200);
    EXPECT_DOUBLE_EQ(band.Right, 400);

    // Nothing to show: every step keeps the view, nothing divides by zero.
    TTimeView empty;
    empty.PlotWidth = 600;
    empty.SetRecord(false, 0, 0);
    empty.ZoomC(kZoomInFactor);
    empty.ZoomC2();
    empty.PanRight();
    empty.PanPixels(50);
    empty.ZoomPixels(10, 300);
    EXPECT_EQ(empty.ViewMin, 0.0);
    EXPECT_EQ(empty.ViewMax, 0.0);
    EXPECT_EQ(empty.OverviewBand(800).Right, 0.0);
}

}  // namespace
}  // namespace velinta
