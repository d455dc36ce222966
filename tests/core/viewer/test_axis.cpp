#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "core/common/date_time.h"
#include "core/viewer/axis_ticks.h"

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

}  // namespace
}  // namespace velinta
