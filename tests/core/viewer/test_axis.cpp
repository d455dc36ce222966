#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "core/common/date_time.h"
#include "core/viewer/axis_ticks.h"
#include "core/viewer/series_path.h"

namespace velinta {
namespace {

TEST(AxisLabels, ChannelAxisLabelsSitAtMinusZeroPlusTheHalfRange) {
    // Range +-v with the increment v, on a band tall enough for three labels.
    EXPECT_EQ(ValueAxisLabels(-20, 20, 20, 120, 16), (std::vector<double>{-20, 0, 20}));
    EXPECT_EQ(ValueAxisLabels(-2.5, 2.5, 2.5, 120, 16), (std::vector<double>{-2.5, 0, 2.5}));
    EXPECT_EQ(ValueAxisLabels(-0.1, 0.1, 0.1, 120, 16).size(), 3u);
}

TEST(AxisLabels, CrowdedLabelsWidenTheStep) {
    // Ten labels wanted on 40 px with 16 px each: the step grows along 1-2-5.
    EXPECT_EQ(ValueAxisLabels(0, 100, 10, 40, 16), (std::vector<double>{0, 50, 100}));
    // Degenerate axes give no labels.
    EXPECT_TRUE(ValueAxisLabels(0, 0, 1, 100, 16).empty());
    EXPECT_TRUE(ValueAxisLabels(-1, 1, 1, 0, 16).empty());
    EXPECT_TRUE(ValueAxisLabels(-INFINITY, 1, 1, 100, 16).empty());
}

TEST(AxisLabels, OneMinorTickBetweenLabels) {
    const std::vector<double> labels{-20, 0, 20};
    EXPECT_EQ(MinorTicks(labels, -20, 20), (std::vector<double>{-10, 10}));
    // Ticks before the first and after the last label stay inside the range.
    EXPECT_EQ(MinorTicks({0, 50}, -30, 80), (std::vector<double>{-25, 25, 75}));
    EXPECT_TRUE(MinorTicks({5}, 0, 10).empty());
}

TEST(AxisLabels, ValueFormatGroupsThousandsAndKeepsThreeDecimals) {
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0, "0"},        {-0.0, "0"},          {0.0001, "0"},         {-0.0004, "0"},    {100, "100"},
        {-100, "-100"},  {2.5, "2,5"},         {0.1f, "0,1"},         {1234.5678, "1 234,568"},
        {-1e6, "-1 000 000"}, {999.9996, "1 000"},
    };
    for (const Case &c : cases) EXPECT_EQ(FormatAxisValue(c.value, ",", " "), c.text) << c.value;
    EXPECT_EQ(FormatAxisValue(1234.5, ".", ","), "1,234.5");
}

TEST(AxisLabels, ValueFormatIgnoresTheProcessLocale) {
    // The GUI runs under the user's locale; its decimal comma must not reach the digits.
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr) {
        GTEST_SKIP() << "ru_RU.UTF-8 is not installed (scripts/install-deps.sh generates it)";
    }
    EXPECT_EQ(FormatAxisValue(100, ",", " "), "100");
    EXPECT_EQ(FormatAxisValue(-1234.5, ",", " "), "-1 234,5");
    EXPECT_EQ(FormatAxisValue(2.5, ".", ","), "2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TimeAxis, StepIsTheFinestThatKeepsLabelsApart) {
    const double second = 1.0 / 86400;
    // One hour on 600 px with 60 px labels: ten labels at most -> 10 minutes.
    EXPECT_NEAR(TimeAxisIncrement(0, 3600 * second, 600, 60), 600 * second, 1e-12);
    // Ten seconds on 600 px: one second.
    EXPECT_NEAR(TimeAxisIncrement(0, 10 * second, 600, 60), second, 1e-15);
    // Three years still find a step.
    EXPECT_GT(TimeAxisIncrement(0, 1100, 600, 60), 30.0);
    EXPECT_EQ(TimeAxisIncrement(5, 5, 600, 60), 0);
}

TEST(TimeAxis, LabelsFallOnWholeMultiplesOfTheStep) {
    const double second = 1.0 / 86400;
    const TDateTime start = EncodeDate(2023, 12, 24) + EncodeTime(9, 15, 30);
    const double step = 10 * 60 * second;
    const std::vector<double> labels = TimeAxisLabels(start, start + 3600 * second, step);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(FormatDateTime("hh:nn:ss", labels.front()), "09:20:00");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", labels.back()), "10:10:00");
}

std::vector<std::vector<TPathPoint>> Runs(const TSeriesPath &p) {
    std::vector<std::vector<TPathPoint>> out;
    for (std::size_t i = 0; i < p.RunCount(); ++i) out.emplace_back(p.Run(i).begin(), p.Run(i).end());
    return out;
}

TEST(SeriesPath, EveryPointWhenEachHasAColumnOfItsOwn) {
    const std::vector<double> x{0, 1, 2, 3};
    const std::vector<float> y{0, 1, 0, 1};
    TSeriesPath path;
    path.Build(x, y, 0, 3, {0, 10, 0}, {0, -10, 100});
    const auto runs = Runs(path);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 4u);
    EXPECT_EQ(runs[0][1].X, 10);
    EXPECT_EQ(runs[0][1].Y, 90);
}

TEST(SeriesPath, ManySamplesInOneColumnKeepTheirExtremesInTimeOrder) {
    // 1000 samples over 1 pixel: first, highest, lowest, last.
    std::vector<double> x(1000);
    std::vector<float> y(1000, 0.0f);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i) / 1000;
    y[100] = 50;  // the peak comes first
    y[700] = -50;
    y[999] = 3;
    TSeriesPath path;
    path.Build(x, y, 0, 1, {0, 0.9, 0}, {0, -1, 0});
    const auto runs = Runs(path);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 4u);
    EXPECT_EQ(runs[0][0].Y, 0);
    EXPECT_EQ(runs[0][1].Y, -50);  // screen y of the value 50
    EXPECT_EQ(runs[0][2].Y, 50);
    EXPECT_EQ(runs[0][3].Y, -3);
}

TEST(SeriesPath, NaNSamplesBreakTheLine) {
    const std::vector<double> x{0, 1, 2, 3, 4, 5};
    const std::vector<float> y{1, 2, NAN, 4, 5, NAN};
    TSeriesPath path;
    path.Build(x, y, 0, 5, {0, 10, 0}, {0, 1, 0});
    const auto runs = Runs(path);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size(), 2u);
    EXPECT_EQ(runs[1].size(), 2u);
    EXPECT_EQ(runs[1][0].X, 30);
}

TEST(SeriesPath, OnlyTheViewAndOneNeighbourEachSideAreDrawn) {
    std::vector<double> x(100);
    std::vector<float> y(100, 1.0f);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i);
    TSeriesPath path;
    path.Build(x, y, 10.5, 20.5, {10.5, 10, 0}, {0, 1, 0});
    ASSERT_EQ(path.RunCount(), 1u);
    const auto run = path.Run(0);
    ASSERT_EQ(run.size(), 12u);  // samples 10..21
    EXPECT_EQ(run.front().X, -5);
    EXPECT_EQ(run.back().X, 105);
    // A view outside the data.
    path.Build(x, y, 200, 300, {200, 1, 0}, {0, 1, 0});
    EXPECT_EQ(path.PointCount(), 1u);
    path.Build(x, y, 5, 4, {0, 1, 0}, {0, 1, 0});
    EXPECT_EQ(path.PointCount(), 0u);
}

TEST(SeriesPath, IndexedLevelDrawsOnlyItsSamplesAndIgnoresIndicesPastTheData) {
    const std::vector<double> x{0, 1, 2, 3, 4};
    const std::vector<float> y{0, 10, 20, 30, 40};
    const std::vector<std::uint32_t> index{0, 2, 4, 7};
    TSeriesPath path;
    path.Build(x, y, index, 0, 4, {0, 10, 0}, {0, 1, 0});
    ASSERT_EQ(path.RunCount(), 1u);
    const auto run = path.Run(0);
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[1].Y, 20);
    EXPECT_EQ(run[2].X, 40);
}

TEST(SeriesPath, HugeValuesAreClampedToDrawableCoordinates) {
    const std::vector<double> x{0, 1};
    const std::vector<float> y{1e30f, -1e30f};
    TSeriesPath path;
    path.Build(x, y, 0, 1, {0, 100, 0}, {0, -1, 0});
    const auto run = path.Run(0);
    EXPECT_EQ(run[0].Y, -1e6);
    EXPECT_EQ(run[1].Y, 1e6);
}

}  // namespace
}  // namespace velinta
