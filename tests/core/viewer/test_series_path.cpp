/*
 * Tests how TSeriesPath turns samples into screen points, grouped in runs. Build takes x and y,
 * the view's time range, and one transform for each axis. In these cases the three numbers act as
 * origin, scale and shift, as X = (x - origin) * scale + shift. Points are read back run by run
 * through RunCount and Run. The cases cover thinning of samples that share a pixel column, line
 * breaks at NaN, and clipping to the view plus one neighbour on each side. They also cover an
 * indexed overload and clamping of huge coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/viewer/series_path.h"

namespace velinta {
namespace {

std::vector<std::vector<TPathPoint>> Runs(const TSeriesPath &p) {
    std::vector<std::vector<TPathPoint>> out;
    // Each run is copied out so that runs can be compared after the path is built again.
    for (std::size_t i = 0; i < p.RunCount(); ++i) out.emplace_back(p.Run(i).begin(), p.Run(i).end());
    return out;
}

TEST(SeriesPath, EveryPointWhenEachHasAColumnOfItsOwn) {
    const std::vector<double> x{0, 1, 2, 3};
    const std::vector<float> y{0, 1, 0, 1};
    TSeriesPath path;
    // X = (x - 0) * 10 and Y = (y - 0) * -10 + 100, so sample 1 lands at 10, 90.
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
    // Every x scales to under 0.9 px, so all 1000 samples share one column. They reduce to four
    // points in time order: the first, the max at index 100, the min at index 700, and the last.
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
    // The NaN at index 2 splits the line, and the one at index 5 ends the second run, giving runs
    // 0-1 and 3-4.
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
    // The view 10.5..20.5 holds samples 11 to 20. Neighbours 10 and 21 are added at (10 - 10.5) *
    // 10 = -5 and (21 - 10.5) * 10 = 105.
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
    // Index 7 is past the five samples and is skipped, leaving samples 0, 2 and 4 at X 0, 20 and
    // 40.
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
    // With Y = -y, the values map to -1e30 and 1e30, and they are clamped to -1e6 and 1e6.
    EXPECT_EQ(run[0].Y, -1e6);
    EXPECT_EQ(run[1].Y, 1e6);
}

}  // namespace
}  // namespace velinta
