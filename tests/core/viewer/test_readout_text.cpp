/*
 * Tests the text side of the viewer's read-outs. It covers how a record's sample period picks a
 * time base with or without milliseconds, how times and lengths of a day or more are written, and
 * how a read-out of ranked parts is cut to fit a width. Sample times are day fractions, one second
 * being 1/86400. Widths come from a measure that gives every character six pixels, so each pixel
 * limit reads as a count of characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/common/date_time.h"
#include "core/viewer/measure.h"
#include "core/viewer/readout_text.h"
#include "core/viewer/time_text.h"

namespace velinta {
namespace {

constexpr double kSecond = 1.0 / 86400;

// Every character (a UTF-8 code point) 6 px wide.
double SixPerChar(std::string_view text) {
    double n = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 code point and add nothing, so Cyrillic letters
    // and the ellipsis count as one character each.
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 6 : 0;
    return n;
}

std::vector<double> Samples(double first, double periodSeconds, int n) {
    std::vector<double> da;
    // Sample i lies i * periodSeconds seconds after first, converted to days.
    for (int i = 0; i < n; ++i) da.push_back(first + i * periodSeconds * kSecond);
    return da;
}

TEST(TimeBase, MillisecondsForPeriodsUnderOrBetweenWholeSeconds) {
    const double dated = EncodeDate(2024, 5, 6) + EncodeTime(8, 0, 0);
    struct Case {
        double period;
        bool milliseconds;
    } cases[] = {{0.0006, true}, {0.5, true}, {1, false}, {1.5, true}, {60, false}, {120, false}};
    for (const Case &c : cases) {
        const std::vector<double> da = Samples(dated, c.period, 50);
        EXPECT_NEAR(SamplePeriodSeconds(da), c.period, 1e-6) << c.period;
        // A dated start gives the base {false, 0, flag}, so only the milliseconds flag varies with
        // the period.
        EXPECT_EQ(TimeBaseOf(dated, da), (TTimeBase{false, 0, c.milliseconds})) << c.period;
    }
    // A gap does not hide the period; one sample has none.
    std::vector<double> gap = Samples(dated, 0.25, 10);
    // A gap of one whole day is appended, and the period still comes out as 0.25 s.
    gap.push_back(gap.back() + 1);
    EXPECT_NEAR(SamplePeriodSeconds(gap), 0.25, 1e-6);
    EXPECT_EQ(SamplePeriodSeconds(std::vector<double>{dated}), 0);
    // A start of 0 with no samples gives {true, 0, false}.
    EXPECT_EQ(TimeBaseOf(0, {}), (TTimeBase{true, 0, false}));
}

TEST(TimeBase, FastRecordReadsItsMilliseconds) {
    // KVR fast mode: 0.6 ms apart; sample 1000 lies 0.6 s in.
    const double dated = EncodeDate(2024, 5, 6) + EncodeTime(8, 0, 0);
    const std::vector<double> da = Samples(dated, 0.0006, 2000);
    const TTimeBase base = TimeBaseOf(dated, da);
    // 1000 * 0.0006 s = 0.6 s after 08:00:00. With a start of 0, the same offset is counted from
    // the first sample, using the separator passed in.
    EXPECT_EQ(ReadoutTimeText(da[1000], base, ','), "08:00:00,600");
    EXPECT_EQ(ReadoutTimeText(da[1000], TimeBaseOf(0, da), '.'), "00:00:00.600");
}

TEST(TimeBase, DaysOfALongLength) {
    const std::pair<double, const char *> cases[] = {
        {86399, ""},
        {86400, "1 д 00:00:00"},
        {3 * 86400 + 4 * 3600 + 5 * 60 + 6, "3 д 04:05:06"},
        {-(3 * 86400 + 4 * 3600 + 5 * 60 + 6), "-3 д 04:05:06"},
        {400 * 86400 + 0.4, "400 д 00:00:00"},
    };
    // Under one day the text is empty. The 0.4 s fraction is dropped, and a negative length keeps
    // its sign before the days.
    for (const auto &[seconds, text] : cases) EXPECT_EQ(DaysText(seconds), text) << seconds;
}

TEST(MeasureText, DeltaOfADayOrMoreCarriesItsDays) {
    // Two samples 3 d 04:05:06 apart in a dated record of whole seconds.
    const double t0 = EncodeDate(2024, 1, 1);
    const double dt = 3 * 86400 + 4 * 3600 + 5 * 60 + 6;
    const std::vector<double> da{t0, t0 + dt * kSecond};
    const std::vector<float> po{1, 2};
    const std::vector<TReadoutChannel> ch{{"U [В]", da, po}};
    const auto text = MeasureText(ch, {da[0], da[1]}, TimeBaseOf(t0, da), ',');
    ASSERT_TRUE(text.has_value());
    // 3 * 86400 + 4 * 3600 + 5 * 60 + 6 = 273906 s. Because that is over a day, the day form
    // follows in brackets.
    EXPECT_EQ(text->Parts[2].Text, "Δt = 273906 с (3 д 04:05:06)");
    EXPECT_EQ(text->Parts[0].Text, "A: 01.01 00:00:00 U = 1,00 В");
}

TEST(FitReadout, DropsWholePartsLeastImportantFirst) {
    // Ranks 0 to 4 give the order of dropping: the highest rank goes first.
    const TReadoutText r{{{"A: 1", 0}, {"B: 2", 1}, {"dt = 3", 2}, {"dU = 4", 3}, {"f = 5", 4}}, "; "};
    EXPECT_EQ(r.Full(), "A: 1; B: 2; dt = 3; dU = 4; f = 5");
    struct Case {
        int chars;
        const char *shown;
    } cases[] = {
        {33, "A: 1; B: 2; dt = 3; dU = 4; f = 5"},
        {32, "A: 1; B: 2; dt = 3; dU = 4 …"},  // f goes first
        {27, "A: 1; B: 2; dt = 3 …"},          // then dU
        {19, "A: 1; B: 2 …"},
        {11, "A: 1 …"},
        {5, "…"},  // not even the first part: no half of it either
        {0, "…"},
    };
    // The text with " …" appended has to fit. 32 characters drop f, leaving 26 + 2 characters. 27
    // characters cannot hold 28, so dU goes too. At 5 even "A: 1 …" is too long.
    for (const Case &c : cases) EXPECT_EQ(FitReadout(r, 6.0 * c.chars, SixPerChar), c.shown) << c.chars;
}

TEST(FitReadout, EqualRanksGoFromTheEnd) {
    // The point read-out: channels ranked by their order, the third dropped first.
    const TReadoutText r{{{"Uк1: 0,52 В", 0}, {"Uк2: 0,11 В", 1}, {"I: -0,01 А", 1}}, "  "};
    // Two parts share rank 1, so the later one goes first. The kept text takes 11 + 2 + 11 + 2 =
    // 26 characters.
    EXPECT_EQ(FitReadout(r, 6 * 26.0, SixPerChar), "Uк1: 0,52 В  Uк2: 0,11 В …");
    // An empty read-out fits as an empty string, with no ellipsis.
    EXPECT_EQ(FitReadout(TReadoutText{}, 0, SixPerChar), "");
}

}  // namespace
}  // namespace velinta
