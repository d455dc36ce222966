/*
 * Exercises the three-channel list, the thinning of line series into levels of detail, and the
 * view model that lays channels out in bands, steps their scale ladders and answers the mouse
 * wheel. The level-of-detail test builds one sample set twice, once storing every level and once
 * with the default storing. It then compares the paths a TSeriesPath builds from the stored index
 * and from the index formed for one view. The view-model tests share a fixture whose SetUp calls
 * SetRecord, SetChartSize, SetUpAxes, RefillSeries, ResetScales and UpdateVS in that order, on a
 * record with ladders but no samples and a chart of 640 by 400 pixels. Tests that change the
 * record call RefillSeries again, and ResetScales and UpdateVS when ladders or axes must follow
 * the new samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/common/errors.h"
#include "core/data/jex_data.h"
#include "core/viewer/channels.h"
#include "core/viewer/lod.h"
#include "core/viewer/series_path.h"
#include "core/viewer/view_model.h"

namespace velinta {
namespace {

// Only indices 0 to 2 are accepted, and both neighbours throw ERangeError, so code that loops up
// to GetCount never reaches a fourth channel.
TEST(ChannelList, GetItemRejectsIndexOutsideTheThreeChannels) {
    TChannelList list;
    EXPECT_NO_THROW(list.GetItem(0));
    EXPECT_NO_THROW(list.GetItem(2));
    EXPECT_THROW(list.GetItem(-1), ERangeError);
    EXPECT_THROW(list.GetItem(3), ERangeError);
}

// Exactly one visible channel gives its index; none, two or three visible all give -1, as the rows
// with two or three true flags show.
TEST(ChannelList, ActiveChannelIndexIsTheSingleVisibleChannelOrMinusOne) {
    struct Case {
        bool v0, v1, v2;
        int expected;
    };
    const Case cases[] = {
        {false, false, false, -1}, {true, false, false, 0}, {false, true, false, 1}, {false, false, true, 2},
        {true, true, false, -1},   {true, true, true, -1},  {false, true, true, -1},
    };
    for (const Case &c : cases) {
        TChannelList list;
        list.GetItem(0).Visible = c.v0;
        list.GetItem(1).Visible = c.v1;
        list.GetItem(2).Visible = c.v2;
        EXPECT_EQ(list.ActiveChannelIndex(), c.expected) << c.v0 << c.v1 << c.v2;
    }
}

// A fresh list holds only level zero, and that entry points at the channel's own Series rather
// than at a separate series, so drawing level zero draws the series itself.
TEST(ChannelList, LevelZeroOfDetailIsTheChannelsOwnSeries) {
    TChannelList list;
    for (int i = 0; i < list.GetCount(); ++i) {
        ASSERT_EQ(list.GetItem(i).LODSeries.size(), 1u);
        EXPECT_EQ(list.GetItem(i).LODSeries[0], &list.GetItem(i).Series);
    }
}

// Copies each run of a built path into plain vectors, so a path can be compared after its builder
// has been reused for the next view.
std::vector<std::vector<TPathPoint>> PathRuns(const TSeriesPath &p) {
    std::vector<std::vector<TPathPoint>> out;
    for (std::size_t i = 0; i < p.RunCount(); ++i) out.emplace_back(p.Run(i).begin(), p.Run(i).end());
    return out;
}

// Compares run by run on X and Y only; the four-iterator std::equal also fails when the run counts
// or run lengths differ.
bool SamePath(const std::vector<std::vector<TPathPoint>> &a, const std::vector<std::vector<TPathPoint>> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &ra, const auto &rb) {
        return std::equal(ra.begin(), ra.end(), rb.begin(), rb.end(),
                          [](const TPathPoint &p, const TPathPoint &q) { return p.X == q.X && p.Y == q.Y; });
    });
}

// What the painter draws of a level formed for the view is what the whole stored level draws: the
// section holds the points in view and the same neighbours either side, over regular times and over
// times with steps of every size including none, and over samples with NaN, infinities and ties.
TEST(LineSeries, ALevelFormedForTheViewDrawsThePathOfTheStoredLevel) {
    constexpr std::size_t kSamples = 100037;
    // One second as a fraction of a day, so every time in this test counts in days from 45000.
    constexpr double kSecond = 1.0 / 86400;
    // A fixed seed gives the same samples and the same random views on every run, so a failing
    // view can be repeated.
    std::mt19937 rng(9);
    std::vector<double> regular(kSamples), irregular(kSamples);
    std::vector<float> y(kSamples);
    double t = 45000;
    float v = 0;
    for (std::size_t i = 0; i < kSamples; ++i) {
        regular[i] = 45000 + static_cast<double>(i) * kSecond;
        t += static_cast<double>(rng() % 4) * kSecond;  // a quarter of the steps repeat a time
        irregular[i] = t;
        const unsigned r = rng() % 64;
        // Otherwise the value steps by r % 9 - 4, that is -4 to 4, where a step of 0 also
        // lengthens a run.
        v = r < 8 ? v : v + static_cast<float>(static_cast<int>(r % 9) - 4);  // runs of equal values
        // r of 60, 61 or 62 replaces the sample with NaN, +infinity or -infinity, each about once
        // in 64, while v keeps running underneath.
        y[i] = r == 60 ? NAN : r == 61 ? INFINITY : r == 62 ? -INFINITY : v;
    }
    for (std::size_t i = 40000; i < 40500; ++i) y[i] = NAN;  // a gap wider than any group
    // every stores each level and asks for the AVX512 kernels, giving the reference index per
    // level; lod uses the default storing, under which the loop below expects only level 4 of
    // levels 1 to 4 to be stored.
    const TLODSeries every = MakeLOD(y, kSamples, true, TLODKernels::AVX512, kLODStoreEveryLevel);
    const TLODSeries lod = MakeLOD(y, kSamples, true);

    // Both passes draw the same samples y, so only the time base differs between them.
    for (const std::vector<double> *times : {&regular, &irregular}) {
        // Views are given as shares of span from first: 0 is the first time, 1 the last, and
        // shares below 0 or above 1 lie outside the record.
        const double first = times->front(), span = times->back() - times->front();
        // Views as shares of the record: inside, over either end, past either end, a sliver, and the
        // times of samples themselves as edges.
        std::vector<std::pair<double, double>> views{{0.40, 0.45}, {0.3999, 0.4101}, {-0.01, 0.02},    {0.97, 1.01},
                                                     {1.2, 1.3},   {-0.3, -0.2},     {0.5, 0.5000001}, {0, 1}};
        // Thirty random views between 1e-5 and 0.1 of the record wide, starting from just before
        // the record up to its end, so some run past the last sample.
        for (int i = 0; i < 30; ++i) {
            const double w = std::uniform_real_distribution<double>(1e-5, 0.1)(rng);
            const double a = std::uniform_real_distribution<double>(-0.05, 1.0)(rng);
            views.emplace_back(a, a + w);
        }
        std::vector<std::pair<double, double>> stamps;
        // Each view runs from one sample's time to the time 50 samples on, so both edges fall on
        // sample times; kSamples - 51 is the last start for which i + 50 = kSamples - 1 stays
        // inside.
        for (std::size_t i : {std::size_t{0}, std::size_t{64}, std::size_t{12345}, kSamples - 51}) {
            stamps.emplace_back((*times)[i], (*times)[i + 50]);
        }

        // Both paths and the scratch buffer are reused for every level and view, so a path that
        // kept anything from an earlier Build would show up as a mismatch.
        TSeriesPath stored, formed;
        std::vector<std::uint32_t> buffer;
        for (int level = 1; level <= 4; ++level) {
            // Levels 1 to 3 are formed when drawn, level 4 is stored: both go the same way.
            EXPECT_EQ(lod.Levels[static_cast<std::size_t>(level)].Stored, level == 4);
            TLineSeries series;
            series.XValues = *times;
            series.YValues = y;
            series.LOD = &lod;
            series.Level = level;
            // Levels above zero count as thinned, and the formed series reports the same point
            // count as the reference level, even for levels that are not stored.
            ASSERT_TRUE(series.Thinned());
            EXPECT_EQ(series.Count(), every.PointCount(level));
            // Both paths are built with the same two mappings and the same view, so any difference
            // can only come from the index passed in.
            const auto check = [&](double vmin, double vmax) {
                const TAxisMapping mx{vmin, 1000 / (vmax - vmin), 100}, my{0, -0.5, 300};
                stored.Build(*times, y, every.Levels[static_cast<std::size_t>(level)].Index, vmin, vmax, mx, my);
                // ViewIndex forms the index for this view alone, using buffer as its storage,
                // while stored gets the whole stored index of the reference level.
                formed.Build(*times, y, series.ViewIndex(vmin, vmax, buffer), vmin, vmax, mx, my);
                EXPECT_TRUE(SamePath(PathRuns(formed), PathRuns(stored)))
                    << "level " << level << " view " << vmin << ".." << vmax << " (" << stored.PointCount()
                    << " points stored, " << formed.PointCount() << " formed)";
            };
            // A share pair becomes times, e.g. {0.40, 0.45} checks first + 0.40 * span to first +
            // 0.45 * span.
            for (const auto &[a, b] : views) check(first + a * span, first + b * span);
            for (const auto &[a, b] : stamps) check(a, b);
        }
    }
}

// The record the window shows before anything is loaded.
TJEXData StartRecord() {
    // Names and ladders only: the record has no times or samples until a test fills them.
    TJEXData r;
    r.Channels = {"Ur [В]", "Us [В]", "I [А]"};
    // The widest rungs, 100, 10 and 1, are what the start axes are expected to show.
    r.Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
    return r;
}

class ViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        record = StartRecord();
        model.SetRecord(&record);
        model.SetChartSize(640, 400);
        model.SetUpAxes();
        model.RefillSeries();
        model.ResetScales();
        model.UpdateVS();
    }
    // Sets the time view by hand and turns Automatic off with it.
    void ShowTime(double from, double to) {
        model.Time.ViewMin = from;
        model.Time.ViewMax = to;
        model.Time.Automatic = false;
    }
    // SetView must accept the set, then PrChs applies it to series and axes; the tests read that
    // applied state afterwards.
    void Show(TSes s, TViMo m = TViMo::vmLine) {
        ASSERT_TRUE(model.SetView(s, m));
        model.PrChs();
    }
    TJEXData record;
    TViewModel model;
};

TEST_F(ViewModelTest, BandsShareThePlotHeightWithTenPercentGaps) {
    struct Case {
        TSes shown;
        int channel;
        float top, bottom;
    };
    // Bands share 100 percent with 10 percent gaps: two channels get (100 - 10) / 2 = 45 each,
    // three get (100 - 20) / 3 = 26.6667, so the middle band runs from 36.6667 to 63.3333. The
    // right edge 100 / 640 * 100 = 15.625 is the 100-pixel label strip as a share of the 640-pixel
    // chart.
    const Case cases[] = {
        {{TSe::s1}, 0, 0, 100},
        {{TSe::s3}, 2, 0, 100},
        {{TSe::s1, TSe::s3}, 0, 0, 45},
        {{TSe::s1, TSe::s3}, 2, 55, 100},
        {{TSe::s1, TSe::s2, TSe::s3}, 0, 0, 26.6667f},
        {{TSe::s1, TSe::s2, TSe::s3}, 1, 36.6667f, 63.3333f},
        {{TSe::s1, TSe::s2, TSe::s3}, 2, 73.3333f, 100},
    };
    for (const Case &c : cases) {
        Show(c.shown);
        const TRectF r = model.GetAxisRect(c.channel, true, false);
        EXPECT_NEAR(r.Top, c.top, 1e-3) << int(c.shown.Bits()) << " ch" << c.channel;
        EXPECT_NEAR(r.Bottom, c.bottom, 1e-3) << int(c.shown.Bits()) << " ch" << c.channel;
        EXPECT_EQ(r.Left, 0);
        EXPECT_NEAR(r.Right, 100.0 / 640 * 100, 1e-4);
        // The axis follows the band.
        EXPECT_NEAR(model.Axes[static_cast<std::size_t>(c.channel)].StartPosition, c.top, 1e-3);
        EXPECT_NEAR(model.Axes[static_cast<std::size_t>(c.channel)].EndPosition, c.bottom, 1e-3);
    }
}

TEST_F(ViewModelTest, FullZonesReachIntoTheGapsAndTheOuterEdges) {
    Show({TSe::s1, TSe::s2, TSe::s3});
    // The band height with three channels; full zones split each 10-point gap in half, so zone 0
    // ends at h + 5 and zone 1 at 2h + 10 + 5.
    const float h = 80.0f / 3;
    const TRectF z0 = model.GetAxisRect(0, true, true);
    const TRectF z1 = model.GetAxisRect(1, true, true);
    const TRectF z2 = model.GetAxisRect(2, true, true);
    EXPECT_NEAR(z0.Top, 0, 1e-4);
    EXPECT_NEAR(z0.Bottom, h + 5, 1e-3);
    EXPECT_NEAR(z1.Top, h + 5, 1e-3);
    EXPECT_NEAR(z1.Bottom, 2 * h + 15, 1e-3);
    EXPECT_NEAR(z2.Top, 2 * h + 15, 1e-3);
    EXPECT_NEAR(z2.Bottom, 100, 1e-4);
}

TEST_F(ViewModelTest, PixelZonesCoverTheLabelStripFromChartTopToChartBottom) {
    // With two channels the bands end at 0.45 and start at 0.55 of the plot height, and the full
    // zones meet at the middle of the gap, 0.5.
    Show({TSe::s1, TSe::s2});
    const TPlotRect &plot = model.PlotRect();
    ASSERT_EQ(plot.Left, 100);
    const TRectF z0 = model.GetAxisRect(0, false, true);
    const TRectF z1 = model.GetAxisRect(1, false, true);
    EXPECT_FLOAT_EQ(z0.Left, 0);
    EXPECT_FLOAT_EQ(z0.Right, 100);
    EXPECT_FLOAT_EQ(z0.Top, 0);
    EXPECT_NEAR(z0.Bottom, plot.Top + plot.Height * 0.5, 1e-3);
    EXPECT_NEAR(z1.Top, plot.Top + plot.Height * 0.5, 1e-3);
    EXPECT_FLOAT_EQ(z1.Bottom, 400);
    // Without Full the inner edges stay at the band, the outer ones still reach the chart edges.
    const TRectF b0 = model.GetAxisRect(0, false, false);
    const TRectF b1 = model.GetAxisRect(1, false, false);
    EXPECT_FLOAT_EQ(b0.Top, 0);
    EXPECT_NEAR(b0.Bottom, plot.Top + plot.Height * 0.45, 1e-3);
    EXPECT_NEAR(b1.Top, plot.Top + plot.Height * 0.55, 1e-3);
    EXPECT_FLOAT_EQ(b1.Bottom, 400);
}

// A channel that is not shown gives a default TRectF, and an empty set of channels is accepted for
// the line view.
TEST_F(ViewModelTest, HiddenChannelOrNoChannelGivesAnEmptyRect) {
    Show({TSe::s2});
    EXPECT_EQ(model.GetAxisRect(0, true, false), TRectF{});
    EXPECT_TRUE(model.SetView(TSes{}, TViMo::vmLine));
    model.PrChs();
    EXPECT_EQ(model.GetAxisRect(1, false, true), TRectF{});
}

// With a chart of no width the label strip has no width either, so the rect's right edge is 0.
TEST_F(ViewModelTest, ZeroWidthChartHasNoLabelStrip) {
    model.SetChartSize(0, 0);
    Show({TSe::s1});
    EXPECT_EQ(model.GetAxisRect(0, true, false).Right, 0);
}

// Empty, two and three channels are refused for the histogram, and each refusal leaves the mode,
// ViewS and the channels' visibility as they were.
TEST_F(ViewModelTest, HistogramNeedsExactlyOneChannel) {
    Show({TSe::s1, TSe::s2, TSe::s3});
    for (TSes s : {TSes{}, TSes{TSe::s1, TSe::s2}, TSes{TSe::s1, TSe::s2, TSe::s3}}) {
        EXPECT_FALSE(model.SetView(s, TViMo::vmHist));
        EXPECT_EQ(model.ViewMode, TViMo::vmLine);
        EXPECT_EQ(model.ViewS, (TSes{TSe::s1, TSe::s2, TSe::s3}));
        EXPECT_TRUE(model.FChannels.GetItem(2).Visible);
    }
    EXPECT_TRUE(model.SetView({TSe::s2}, TViMo::vmHist));
    EXPECT_EQ(model.ViewMode, TViMo::vmHist);
    EXPECT_FALSE(model.FChannels.GetItem(0).Visible);
    EXPECT_TRUE(model.FChannels.GetItem(1).Visible);
    // Another single channel keeps the histogram.
    EXPECT_TRUE(model.SetView({TSe::s1}, model.ViewMode));
    EXPECT_EQ(model.ViewMode, TViMo::vmHist);
    EXPECT_EQ(model.FChannels.ActiveChannelIndex(), 0);
}

// PrChs switches the line series, the histogram series and the axis of each channel together, so
// only channel index 1 (s2) has all three on.
TEST_F(ViewModelTest, PrChsShowsOnlyTheSelectedSeriesAndAxes) {
    Show({TSe::s2});
    for (int k = 0; k < 3; ++k) {
        const bool shown = k == 1;
        EXPECT_EQ(model.FChannels.GetItem(k).Series.Active, shown);
        EXPECT_EQ(model.FChannels.GetItem(k).HistogramSeries.Active, shown);
        EXPECT_EQ(model.Axes[static_cast<std::size_t>(k)].Visible, shown);
    }
}

// Start axes run symmetrically from minus to plus the widest rung, with the rung itself as the
// increment.
TEST_F(ViewModelTest, StartAxesAreTheWidestRungsAndTheDefaultTitles) {
    const double half[] = {100, 10, 1};
    const char *titles[] = {"Ur [В]", "Us [В]", "I [А]"};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(model.Axes[k].Minimum, -half[k]);
        EXPECT_EQ(model.Axes[k].Maximum, half[k]);
        EXPECT_EQ(model.Axes[k].Increment, half[k]);
        EXPECT_EQ(model.Axes[k].Title, titles[k]);
    }
}

// getviewscale takes channel numbers 1 to 3 while ViewCh1Scale is a rung index; a step past either
// end of the ladder stays on the end rung, e.g. five steps down from rung 1 stop at rung 0, which
// is 20.
TEST_F(ViewModelTest, UpViewScaleStepsAndClampsToTheLadder) {
    // Channel 1: 20, 50, 100 starting at 100.
    model.UpViewScale(1, +1);
    EXPECT_EQ(model.getviewscale(1), 100);
    model.UpViewScale(1, -1);
    EXPECT_EQ(model.getviewscale(1), 50);
    for (int i = 0; i < 5; ++i) model.UpViewScale(1, -1);
    EXPECT_EQ(model.ViewCh1Scale, 0);
    EXPECT_EQ(model.getviewscale(1), 20);
    // Channel 2: 1, 2.5, 5, 10.
    model.UpViewScale(2, -1);
    EXPECT_EQ(model.getviewscale(2), 5);
    model.UpViewScale(2, +1);
    model.UpViewScale(2, +1);
    EXPECT_EQ(model.ViewCh2Scale, 3);
    // Channel 3's ladder {1} has a single rung.
    model.UpViewScale(3, +1);
    model.UpViewScale(3, -1);
    EXPECT_EQ(model.getviewscale(3), 1);
    EXPECT_EQ(model.ViewCh1Scale, 0);
    EXPECT_EQ(model.ViewCh2Scale, 3);
    // UpdateVS carries the rungs into the axes: channel 1 at 20 gives -20 to 20, channel 2 at rung
    // 3 gives 10.
    model.UpdateVS();
    EXPECT_EQ(model.Axes[0].Maximum, 20);
    EXPECT_EQ(model.Axes[0].Minimum, -20);
    EXPECT_EQ(model.Axes[1].Maximum, 10);
}

// A record without samples for channel 3 (KVR, JEX) gives it no band: the others share the plot.
TEST_F(ViewModelTest, AChannelWithoutSamplesTakesNoBand) {
    // po2 holds only zeros and po3 stays empty, so only channel 3 counts as having no data, and
    // the two remaining bands split the plot 0 to 45 and 55 to 100.
    record.da = {0.0, 0.5, 1.0};
    record.po = {1, 2, 3};
    record.po2 = {0, 0, 0};
    model.RefillSeries();
    EXPECT_TRUE(model.ChannelHasData(0));
    EXPECT_TRUE(model.ChannelHasData(1));
    EXPECT_FALSE(model.ChannelHasData(2));
    Show({TSe::s1, TSe::s2, TSe::s3});
    EXPECT_FALSE(model.FChannels.GetItem(2).Visible);
    EXPECT_FALSE(model.Axes[2].Visible);
    EXPECT_EQ(model.Axes[0].EndPosition, 45);
    EXPECT_EQ(model.Axes[1].StartPosition, 55);
    EXPECT_EQ(model.Axes[1].EndPosition, 100);
    // Channel 3 alone would show nothing: refused, the view stays.
    EXPECT_FALSE(model.SetView({TSe::s3}, TViMo::vmLine));
    EXPECT_FALSE(model.SetView({TSe::s3}, TViMo::vmHist));
    EXPECT_EQ(model.ViewS, (TSes{TSe::s1, TSe::s2, TSe::s3}));
    EXPECT_EQ(model.FChannels.VisibleCount(), 2);

    // A record with a third channel shows it in a third band.
    record.po3 = {0.5f, 1.5f, 1.0f};
    model.RefillSeries();
    Show({TSe::s1, TSe::s2, TSe::s3});
    EXPECT_TRUE(model.FChannels.GetItem(2).Visible);
    // The series points at the record's own po3 storage; with three channels the third band starts
    // at 2 * 26.6667 + 20 = 73.33.
    EXPECT_EQ(model.FChannels.GetItem(2).Series.YValues.Stored().data(), record.po3.data());
    EXPECT_NEAR(model.Axes[2].StartPosition, 73.33, 0.01);
}

// No value off the chart: a ladder grows until its widest rung holds the channel's data, and the
// channel starts there.
TEST_F(ViewModelTest, LaddersGrowToHoldTheDataAndStartAtTheWidest) {
    // Largest magnitudes are 235, 14 and 2, and each ladder gains rungs until one holds them: 500
    // holds 235, 25 holds 14, and 2 holds 2 exactly.
    record.Channels = {"Uпп [В]", "Uтз [В]", "Iп [А]"};
    record.da = {0.0, 0.5, 1.0};
    record.po = {220, 235, 228};
    record.po2 = {11, 14, -12};
    record.po3 = {1, 2, 1.5f};
    model.RefillSeries();
    model.ResetScales();
    model.UpdateVS();
    EXPECT_EQ(model.Ladder(0), (TScaleLadder{20, 50, 100, 200, 500}));
    EXPECT_EQ(model.Ladder(1), (TScaleLadder{1, 2.5f, 5, 10, 25}));
    EXPECT_EQ(model.Ladder(2), (TScaleLadder{1, 2}));
    EXPECT_EQ(model.Axes[0].Maximum, 500);
    EXPECT_EQ(model.Axes[1].Minimum, -25);
    EXPECT_EQ(model.Axes[2].Maximum, 2);
    // The record's own ladders stay as the file gave them.
    EXPECT_EQ(record.Scales[0], (TScalez{20, 50, 100}));
}

// "Автомасштаб" fits each shown channel to the samples in view; a hidden channel keeps its rung.
TEST_F(ViewModelTest, AutoScaleFitsTheShownChannelsToTheView) {
    // Whole record: |90| needs 100 and |9| needs 10. Samples at 1 and 2: |-40| needs 50 and |-0.8|
    // needs 1. The view 1.2 to 1.8 holds no sample and keeps the previous rungs.
    record.da = {0.0, 1.0, 2.0, 3.0};
    record.po = {90, 30, -40, 5};
    record.po2 = {0.5f, 0.2f, -0.8f, 9};
    model.RefillSeries();
    model.ResetScales();
    Show({TSe::s1, TSe::s2});
    struct Case {
        const char *name;
        double from, to;
        TSes shown;
        double scale1, scale2;
    } cases[] = {
        {"whole record", 0, 3, {TSe::s1, TSe::s2}, 100, 10},
        {"the middle two samples", 1, 2, {TSe::s1, TSe::s2}, 50, 1},
        {"a view between samples keeps the rungs", 1.2, 1.8, {TSe::s1, TSe::s2}, 50, 1},
        {"the first sample: exactly on a rung", 0, 0.5, {TSe::s1, TSe::s2}, 100, 1},
        {"channel 1 alone: channel 2 keeps its rung", 2, 3, {TSe::s1}, 50, 1},
    };
    // The cases run in order on one model, so each starts from the rungs the previous case left.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.shown);
        ShowTime(c.from, c.to);
        model.AutoScale();
        EXPECT_EQ(model.getviewscale(1), c.scale1);
        EXPECT_EQ(model.getviewscale(2), c.scale2);
        EXPECT_EQ(model.Axes[0].Maximum, c.scale1);
        EXPECT_EQ(model.Axes[1].Minimum, -c.scale2);
    }
}

// Titles come from record.Channels, and each axis starts at its ladder's widest rung, 100 and 5
// here.
TEST_F(ViewModelTest, UpdateVSTakesTitlesFromTheRecord) {
    record.Channels = {"Uк1 [В]", "Uк2 [В]", "Uп [В]"};
    record.Scales = {{0.1f, 1, 10, 100}, {0.1f, 1, 10, 100}, {5}};
    model.RefillSeries();
    model.ResetScales();
    model.UpdateVS();
    EXPECT_EQ(model.Axes[0].Title, "Uк1 [В]");
    EXPECT_EQ(model.Axes[2].Title, "Uп [В]");
    EXPECT_EQ(model.Axes[1].Maximum, 100);
    EXPECT_EQ(model.Axes[2].Maximum, 5);
}

// An empty ladder keeps rung 0 and reports a scale of 0, even after a step up; channel 2's single
// rung still reports 1.
TEST_F(ViewModelTest, EmptyLadderGivesAZeroRangeInsteadOfReadingPastIt) {
    record.Scales = {{}, {1}, {}};
    model.RefillSeries();
    model.ResetScales();
    model.UpViewScale(1, +1);
    model.UpdateVS();
    EXPECT_EQ(model.ViewCh1Scale, 0);
    EXPECT_EQ(model.getviewscale(1), 0);
    EXPECT_EQ(model.getviewscale(3), 0);
    EXPECT_EQ(model.getviewscale(2), 1);
}

// The series share the record's arrays: equal data pointers show no copy was made; channel 3 has
// no samples and counts 0, and the time view spans the first to the last stamp.
TEST_F(ViewModelTest, SeriesLookIntoTheRecordWithoutCopying) {
    record.da = {10.0, 10.5, 11.0};
    record.po = {1, 2, 3};
    record.po2 = {4, 5, 6};
    model.RefillSeries();
    const TLineSeries &s1 = model.FChannels.GetItem(0).Series;
    const TLineSeries &s2 = model.FChannels.GetItem(1).Series;
    EXPECT_EQ(s1.XValues.Stored().data(), record.da.View().Stored().data());
    EXPECT_EQ(s1.YValues.Stored().data(), record.po.data());
    EXPECT_EQ(s2.YValues.Stored().data(), record.po2.data());
    EXPECT_EQ(model.FChannels.GetItem(2).Series.Count(), 0u);
    EXPECT_EQ(model.Time.ViewMin, 10.0);
    EXPECT_EQ(model.Time.ViewMax, 11.0);
}

// A series counts the smaller of the stamp and sample counts: 3 samples over 2 stamps give 2, and
// 1 sample gives 1.
TEST_F(ViewModelTest, SeriesNeverReachPastTheTimeStamps) {
    record.da = {1.0, 2.0};
    record.po = {1, 2, 3};
    record.po2 = {1};
    model.RefillSeries();
    EXPECT_EQ(model.FChannels.GetItem(0).Series.Count(), 2u);
    EXPECT_EQ(model.FChannels.GetItem(1).Series.Count(), 1u);
}

// The combined x range is the data's 100 to 103 widened by the view: a view from 99 lowers the
// minimum, a view inside the data leaves 100.
TEST_F(ViewModelTest, CombinedRangesHoldTheDataAndTheView) {
    record.da = {100.0, 101.0, 102.0, 103.0};
    record.po = {-5, 7, NAN, 1};
    record.po2 = {0.5f, -0.25f, 0, 2};
    model.RefillSeries();
    EXPECT_EQ(model.getminx(), 100.0);
    EXPECT_EQ(model.getmaxx(), 103.0);
    // A view beyond the data widens the combined range.
    ShowTime(99.0, 101.5);
    EXPECT_EQ(model.getminx(), 99.0);
    EXPECT_EQ(model.getmaxx(), 103.0);
    ShowTime(101.0, 102.0);
    EXPECT_EQ(model.getminx(), 100.0);
}

// The view is placed in a strip of the given width by its share of the data span: 0 to 4 with view
// 1 to 2 gives 1/4 * 200 = 50 and 2/4 * 200 = 100.
TEST_F(ViewModelTest, OverviewWindowMarksTheViewInTheStrip) {
    record.da = {0.0, 1.0, 2.0, 3.0, 4.0};
    record.po = record.po2 = {0, 0, 0, 0, 0};
    model.RefillSeries();
    EXPECT_EQ(model.OverviewWindow(200), (std::pair<double, double>{0, 200}));
    ShowTime(1.0, 2.0);
    EXPECT_EQ(model.OverviewWindow(200), (std::pair<double, double>{50, 100}));
    // No width to share: nothing marked.
    record.da = {5.0};
    record.po = record.po2 = {0};
    model.RefillSeries();
    // A single stamp leaves a span of zero, and the window comes back as {0, 0}.
    EXPECT_EQ(model.OverviewWindow(200), (std::pair<double, double>{0, 0}));
}

// DeactivateSeries switches every series off, and DoDoLOD switches back on only the channels
// shown, here 0 and 2.
TEST_F(ViewModelTest, OnlyVisibleChannelsDrawALevel) {
    Show({TSe::s1, TSe::s3});
    model.DeactivateSeries();
    model.DoDoLOD();
    EXPECT_TRUE(model.FChannels.GetItem(0).Series.Active);
    EXPECT_FALSE(model.FChannels.GetItem(1).Series.Active);
    EXPECT_TRUE(model.FChannels.GetItem(2).Series.Active);
}

// Channels 1 and 2 hold zeros and start at their widest rungs, index 2 and 3; a positive delta
// moves one rung narrower, a negative one wider, clamped at the ladder's ends.
TEST_F(ViewModelTest, WheelOverAnAxisZoneStepsOnlyThatChannelAndOverThePlotZoomsTime) {
    record.da = {0.0, 0.25, 0.5, 0.75, 1.0};
    record.po = record.po2 = {0, 0, 0, 0, 0};
    // Channel 3 reaches beyond its ladder {1}: it grows to {1, 2} and starts at 2.
    record.po3 = {0, 1.5f, 0, 0, 0};
    model.RefillSeries();
    model.ResetScales();
    Show({TSe::s1, TSe::s2, TSe::s3});
    const auto zoneCentre = [&](int k) {
        const TRectF r = model.GetAxisRect(k, false, true);
        return std::pair<double, double>{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    struct Case {
        const char *name;
        int zone;  // channel index, -1 for the plot
        int delta;
        int rung1, rung2, rung3;
        double viewWidth;
        bool stats;
    };
    const Case cases[] = {
        {"channel 2 strip, wheel up", 1, 120, 2, 2, 1, 1.0, false},
        {"channel 2 strip, wheel down", 1, -120, 2, 3, 1, 1.0, false},
        {"channel 1 strip, wheel up", 0, 120, 1, 3, 1, 1.0, false},
        {"channel 3 strip, wheel up", 2, 120, 1, 3, 0, 1.0, false},
        {"channel 3 strip, other way", 2, -120, 1, 3, 1, 1.0, false},
        {"channel 3 strip, past the widest", 2, -120, 1, 3, 1, 1.0, false},
        {"plot, wheel down zooms in", -1, -120, 1, 3, 1, 1 / 1.2, true},
    };
    // Cases run in order on one model, so each case's rungs follow from the previous one, e.g.
    // channel 2 goes from 3 to 2 and back to 3.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The plot point lies 200 pixels right of the plot's left edge, inside the plot and clear
        // of the label strip.
        const auto [x, y] =
            c.zone >= 0 ? zoneCentre(c.zone) : std::pair<double, double>{model.PlotRect().Left + 200.0, 150.0};
        const TWheelAction a = model.MouseWheel(x, y, c.delta);
        // Only the time zoom asks for fresh statistics; wheeling over a strip changes an axis, not
        // the samples in view.
        EXPECT_EQ(a.RefreshStats, c.stats);
        EXPECT_EQ(model.ViewCh1Scale, c.rung1);
        EXPECT_EQ(model.ViewCh2Scale, c.rung2);
        EXPECT_EQ(model.ViewCh3Scale, c.rung3);
        EXPECT_EQ(model.Axes[0].Maximum, model.getviewscale(1));
        EXPECT_EQ(model.Axes[1].Maximum, model.getviewscale(2));
        EXPECT_EQ(model.Axes[2].Maximum, c.rung3 == 0 ? 1 : 2);
        EXPECT_NEAR(model.Time.ViewMax - model.Time.ViewMin, c.viewWidth, 0.01);
    }
}

// Times are the sample indices, so view widths below count samples directly.
TEST_F(ViewModelTest, LevelsFollowTheViewAndTheSetting) {
    const std::size_t n = 200000;
    for (std::size_t i = 0; i < n; ++i) {
        record.da.push_back(static_cast<double>(i));
        record.po.push_back(static_cast<float>(i % 100));
        record.po2.push_back(-static_cast<float>(i % 100));
    }
    model.RefillSeries();
    model.MakeLOD();
    Show({TSe::s1, TSe::s2});
    model.DoDoLOD();
    // 200000 samples whole: level 6 holds about 3125 points, nearest to 4000.
    EXPECT_EQ(model.ActiveLevel(0), 6);
    // Each level's series draws its rung of the channel's ladder.
    for (int k = 0; k < 2; ++k) {
        const TChannel &c = model.FChannels.GetItem(k);
        ASSERT_EQ(c.LODSeries.size(), static_cast<std::size_t>(kLODLevels));
        // Each coarse level has its own series that reads the channel's LOD at that level, with a
        // count equal to the level's point count.
        for (int i = 1; i < kLODLevels; ++i) {
            const TLineSeries &s = *c.LODSeries[static_cast<std::size_t>(i)];
            EXPECT_EQ(s.LOD, &c.LOD);
            EXPECT_EQ(s.Level, i);
            EXPECT_EQ(s.Count(), c.LOD.PointCount(i));
        }
    }
    EXPECT_EQ(model.ActiveLevel(1), 6);
    // Channel 3 has no samples, so it has no active level and reports -1.
    EXPECT_EQ(model.ActiveLevel(2), -1);
    EXPECT_TRUE(model.HasCoarseLevels());

    // A view of 2000 samples is small enough to draw level zero, the full series.
    model.Time.ViewMin = 1000;
    model.Time.ViewMax = 3000;
    model.Time.Automatic = false;
    model.DoDoLOD();
    EXPECT_EQ(model.ActiveLevel(0), 0);

    // With downsampling off even the whole record draws level zero, and the next MakeLOD keeps
    // only the level-zero series.
    model.FDownsampling = false;
    model.ZoomFit();
    model.DoDoLOD();
    EXPECT_EQ(model.ActiveLevel(0), 0);
    model.MakeLOD();
    EXPECT_FALSE(model.HasCoarseLevels());
    EXPECT_EQ(model.FChannels.GetItem(0).LODSeries.size(), 1u);
}

}  // namespace
}  // namespace velinta
