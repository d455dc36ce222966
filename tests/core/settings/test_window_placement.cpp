/*
 * Runs PlaceMainWindow over a table of saved window rectangles and screen layouts. A window that
 * overlaps any screen by at least one pixel is expected to stay put. One that only touches an
 * edge, or lies off every screen, is expected to move onto the primary screen, 100 pixels in from
 * its corner, and be pulled back inside if it would overhang.
 */
#include "core/settings/window_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace velinta {
namespace {

struct PlacementCase {
    const char *name;
    TScreenRect saved;
    std::vector<TScreenRect> screens;
    std::size_t primary;
    TScreenRect expected;
};

// Makes gtest print a failing parameter by its case name.
void PrintTo(const PlacementCase &c, std::ostream *os) { *os << c.name; }

class MainWindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(MainWindowPlacement, OpensWhereAScreenShowsIt) {
    const PlacementCase &c = GetParam();
    EXPECT_EQ(PlaceMainWindow(c.saved, c.screens, c.primary), c.expected);
}

const TScreenRect kLeftScreen{0, 0, 1920, 1040};
const TScreenRect kRightScreen{1920, 0, 1280, 1000};

// PulledInToFit traces the pull-in: a 1900 by 1000 window at 100,100 would overhang the 1920 by
// 1040 screen, so it moves to 20,40. A window larger than its screen goes to the screen's corner
// instead. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowPlacement,
    ::testing::Values(
        PlacementCase{"OnPrimary", {100, 100, 800, 600}, {kLeftScreen}, 0, {100, 100, 800, 600}},
        PlacementCase{"OnSecondScreen", {2000, 50, 800, 600}, {kLeftScreen, kRightScreen}, 0, {2000, 50, 800, 600}},
        PlacementCase{"PartlyVisibleKept", {-700, -500, 800, 600}, {kLeftScreen}, 0, {-700, -500, 800, 600}},
        PlacementCase{"OnePixelVisibleKept", {1919, 1039, 800, 600}, {kLeftScreen}, 0, {1919, 1039, 800, 600}},
        PlacementCase{"UnpluggedMonitorToPrimary", {2000, 50, 800, 600}, {kLeftScreen}, 0, {100, 100, 800, 600}},
        PlacementCase{"TouchingEdgeIsNotMeeting", {1920, 0, 800, 600}, {kLeftScreen}, 0, {100, 100, 800, 600}},
        PlacementCase{"FarNegative", {-5000, -5000, 800, 600}, {kLeftScreen}, 0, {100, 100, 800, 600}},
        PlacementCase{"PrimaryNotFirst", {5000, 0, 800, 600}, {kLeftScreen, kRightScreen}, 1, {2020, 100, 800, 600}},
        PlacementCase{"PulledInToFit", {9000, 0, 1900, 1000}, {kLeftScreen}, 0, {20, 40, 1900, 1000}},
        PlacementCase{"LargerThanScreenAtCorner", {9000, 0, 2500, 1200}, {kRightScreen}, 0, {1920, 0, 2500, 1200}},
        PlacementCase{"PrimaryOutOfRangeUsesFirst", {9000, 0, 800, 600}, {kRightScreen}, 7, {2020, 100, 800, 600}},
        PlacementCase{"EmptyWindowJudgedByCorner", {10, 10, 0, 0}, {kLeftScreen}, 0, {10, 10, 0, 0}},
        PlacementCase{"NoScreensUnchanged", {9000, 9000, 800, 600}, {}, 0, {9000, 9000, 800, 600}},
        PlacementCase{
            "ExtremeCoordinates", {2147483000, 2147483000, 800, 600}, {kLeftScreen}, 0, {100, 100, 800, 600}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velinta
