/*
 * Tests of TViewController over a ten-sample record, checking which change flags its commands
 * announce through Changed and when. The fixture attaches the record, sizes the chart, sets up the
 * axes and takes the record before connecting Changed, so `heard` holds only what each test does.
 * Batches (TBatch) merge every change made while they are open into one announcement when the
 * outermost closes. The tests also pin down which view steps refresh statistics, when the
 * histogram resets, and that a wheel step over an axis zone changes only scales.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/view_controller.h"
#include "core/common/delphi_format.h"
#include "core/data/jex_data.h"

namespace velinta {
namespace {

// Times in `da` count days, so one second is 1/86400 of a day; sample i lies i seconds after
// 45000.5.
constexpr double kSecond = 1.0 / 86400.0;

// Ten samples a second apart; channel 1 climbs 0..9.
struct ViewControllerTest : ::testing::Test {
    TJEXData record;
    TViewModel model;
    TViewController view{model};
    std::vector<TViewChanges> heard;

    ViewControllerTest() {
        record.Channels = {"Ur [В]", "Us [В]", "I [А]"};
        record.Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
        for (int i = 0; i < 10; ++i) {
            record.da.push_back(45000.5 + i * kSecond);
            record.po.push_back(static_cast<float>(i));
            record.po2.push_back(1);
        }
        model.SetChartSize(500, 300);
        view.SetRecord(&record);
        view.SetUpAxes();
        view.TakeRecord();
        // Connected last, so the emissions of the setup calls above never reach `heard`.
        QObject::connect(&view, &TViewController::Changed, [this](TViewChanges c) { heard.push_back(c); });
    }
    // The fourth label of the statistics row carries the maximum, which MaxText rebuilds for
    // comparison.
    std::string Max() const { return view.StatTexts().Label[3]; }
    // Two decimals with the locale's separator, so MaxText(9) gives "max: 9" followed by the
    // separator and "00".
    static std::string MaxText(double v) { return "max: " + FormatFixed2(v, LocaleDecimalSeparator()); }
};

TEST_F(ViewControllerTest, ChangesOfOneBatchAreAnnouncedOnceWhenTheOutermostCloses) {
    // With no batch open, the change is announced at once as a single emission.
    view.PanRight();  // outside a batch: at once
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0] & TViewChange::ViewRange);
    EXPECT_TRUE(heard[0] & TViewChange::Level);  // the level follows the view
    heard.clear();
    {
        const TViewController::TBatch outer(view);
        view.SetView({TSe::s1}, TViMo::vmLine);
        {
            // A nested batch adds its changes to the outer one; closing it announces nothing by
            // itself.
            const TViewController::TBatch inner(view);
            view.ZoomIn();
            view.RequestStatistics(false);
        }
        EXPECT_TRUE(heard.empty());
    }
    // All flags from both batches arrive as one combined value when the outer batch closes.
    ASSERT_EQ(heard.size(), 1u);
    const TViewChanges all = TViewChange::Channels | TViewChange::Viziers | TViewChange::ViewRange |
                             TViewChange::Statistics | TViewChange::Level | TViewChange::HistogramReset;
    EXPECT_EQ(heard[0], all);
    EXPECT_EQ(model.ActiveLevel(0), 0);
    // Channel 2 is hidden after SetView({s1}), so it reports no active level.
    EXPECT_EQ(model.ActiveLevel(1), -1);
}

TEST_F(ViewControllerTest, TheLastStatisticsRequestOfABatchDecidesWholeRecordOrView) {
    view.SetView({TSe::s1}, TViMo::vmLine);
    // Zooming from column 0 to half the plot width keeps only the early samples in view, so the
    // view's maximum stays below 9.
    view.ZoomPixels(0, model.PlotRect().Width / 2.0);  // the first half in view
    const std::string ofView = Max();
    EXPECT_NE(ofView, MaxText(9));
    {
        const TViewController::TBatch batch(view);
        view.RequestStatistics(false);
        // Within one batch the later request wins: true asks for the whole record, so the maximum
        // is 9.
        view.RequestStatistics(true);
    }
    EXPECT_EQ(Max(), MaxText(9));
    {
        const TViewController::TBatch batch(view);
        view.RequestStatistics(true);
        view.RequestStatistics(false);
    }
    EXPECT_EQ(Max(), ofView);
}

// Each command outside any batch, as the report and the picture commands run them: a command that
// asked twice would show as two passes here.
TEST_F(ViewControllerTest, EveryViewStepRefreshesTheStatisticsOnceExceptTheWholeRecordDragsAndScales) {
    view.SetView({TSe::s1, TSe::s2, TSe::s3}, TViMo::vmLine);
    // Zooming in first leaves room for the pans below, so they have somewhere to move.
    view.ZoomIn();  // room to pan both ways
    const TPlotRect plot = model.PlotRect();
    const double midY = plot.Top + plot.Height / 2.0;
    struct Step {
        const char *name;
        std::function<void(TViewController &)> run;
        int passes;
    };
    const Step steps[] = {
        {"zoom in", [](TViewController &v) { v.ZoomIn(); }, 1},
        {"zoom out", [](TViewController &v) { v.ZoomOut(); }, 1},
        {"one pixel a second", [](TViewController &v) { v.Zoom101(); }, 1},
        {"to the start", [](TViewController &v) { v.Pan1(); }, 1},
        {"to the end", [](TViewController &v) { v.Pan100(); }, 1},
        {"left", [](TViewController &v) { v.PanLeft(); }, 1},
        {"right", [](TViewController &v) { v.PanRight(); }, 1},
        {"dragged zoom", [&](TViewController &v) { v.ZoomPixels(plot.Width / 4, plot.Width / 2); }, 1},
        {"jump to a range", [&](TViewController &v) { v.ZoomRange(record.da[2], record.da[6]); }, 1},
        {"wheel over the plot", [&](TViewController &v) { v.MouseWheel(plot.Left + 10, midY, 120); }, 1},
        {"wheel over a scale",
         [&](TViewController &v) {
             const TRectF zone = model.GetAxisRect(0, false, true);
             // The wheel over channel 1's axis zone reports channel index 0 and triggers no
             // statistics pass, as the 0 below expects.
             EXPECT_EQ(v.MouseWheel(zone.Left + 5, (zone.Top + zone.Bottom) / 2, 120).Channel, 0);
         },
         0},
        {"autoscale", [](TViewController &v) { v.AutoScale(); }, 0},
        {"undone drag", [](TViewController &v) { v.UndoZoom(); }, 0},
        {"dragged pan", [](TViewController &v) { v.PanPixels(-20); }, 0},
        {"whole record", [](TViewController &v) { v.ZoomFit(); }, 0},
        {"one channel", [](TViewController &v) { v.SetView({TSe::s1}, TViMo::vmLine); }, 1},
        {"histogram", [](TViewController &v) { v.SetView({TSe::s1}, TViMo::vmHist); }, 1},
    };
    // Steps run in order on the same controller, so each one starts from the view the previous
    // step left.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        heard.clear();
        s.run(view);
        // Counts the emissions that carry the Statistics flag; two would mean the command
        // refreshed twice.
        const auto passes = std::count_if(
            heard.begin(), heard.end(), [](TViewChanges c) { return static_cast<bool>(c & TViewChange::Statistics); });
        EXPECT_EQ(passes, s.passes);
    }
}

TEST_F(ViewControllerTest, HistogramResetsOnlyWhenItsBarsAreRefilledOrTheWholeRecordIsAsked) {
    struct Step {
        const char *name;
        void (*run)(TViewController &);
        bool reset;
    };
    const Step steps[] = {
        {"statistics, three channels", [](TViewController &v) { v.RequestStatistics(false); }, false},
        {"one channel shown",
         [](TViewController &v) {
             v.SetView({TSe::s2}, TViMo::vmHist);
             v.RequestStatistics(false);
         },
         true},
        {"dragged pan", [](TViewController &v) { v.PanPixels(-20); }, false},
        {"whole record", [](TViewController &v) { v.ZoomFit(); }, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        heard.clear();
        {
            // Each step runs inside its own batch, so exactly one merged emission is expected.
            const TViewController::TBatch batch(view);
            s.run(view);
        }
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(static_cast<bool>(heard[0] & TViewChange::HistogramReset), s.reset);
    }
}

TEST_F(ViewControllerTest, AScaleStepOverAnAxisZonePicksNoNewLevel) {
    view.SetView({TSe::s1, TSe::s2}, TViMo::vmLine);
    heard.clear();
    const TRectF zone = model.GetAxisRect(1, false, true);
    // Wheel up over channel 2's axis zone, at its vertical middle.
    const TWheelAction a = view.MouseWheel(zone.Left + 5, (zone.Top + zone.Bottom) / 2, 120);
    EXPECT_EQ(a.Channel, 1);
    ASSERT_EQ(heard.size(), 1u);
    // Only Scales is announced: no view range, level or statistics flag comes with a scale step.
    EXPECT_EQ(heard[0], TViewChanges(TViewChange::Scales));
    // After the step, channel 2's axis maximum is 5, a rung of its ladder {1, 2.5, 5, 10}.
    EXPECT_EQ(model.Axes[1].Maximum, 5);
}

}  // namespace
}  // namespace velinta
