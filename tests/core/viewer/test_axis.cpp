#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
        {0, "0"},
        {-0.0, "0"},
        {0.0001, "0"},
        {-0.0004, "0"},
        {100, "100"},
        {-100, "-100"},
        {2.5, "2,5"},
        {0.1f, "0,1"},
        {1234.5678, "1 234,568"},
        {-1e6, "-1 000 000"},
        {999.9996, "1 000"},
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

// Label widths as a proportional font gives them: digits of one width, or
// of many (a narrow "1", a wide "0"), separators narrower.
double EvenDigits(std::string_view text) {
    double w = 0;
    for (char c : text) w += std::isdigit(static_cast<unsigned char>(c)) ? 7 : 3;
    return w;
}
double UnevenDigits(std::string_view text) {
    double w = 0;
    for (char c : text) w += c == '1' ? 4 : c == '0' ? 10 : std::isdigit(static_cast<unsigned char>(c)) ? 8 : 3;
    return w;
}

constexpr double kSecond = 1.0 / 86400;
constexpr double kGap = 12;
const TDateTime kChristmasEve = EncodeDate(2023, 12, 24);

// What a tick's label must read, spelled with the date formatting of the rest of the program.
std::string ExpectedLabel(TTimeLabelForm form, double t, const std::string &separator) {
    switch (form) {
    case TTimeLabelForm::Milliseconds: return FormatDateTime("ss", t) + separator + FormatDateTime("zzz", t);
    case TTimeLabelForm::Clock: return FormatDateTime("hh:nn:ss", t);
    case TTimeLabelForm::Dated: return FormatDateTime("dd.mm hh:nn", t);
    // Not calendar forms: the elapsed cases spell theirs.
    case TTimeLabelForm::Elapsed:
    case TTimeLabelForm::ElapsedDays: break;
    }
    return {};
}

std::int64_t Ms(double t) { return std::llround(t * 86400000.0); }

TEST(TimeAxis, EverySpanAndWidthGetsRoundSpacedReadableLabels) {
    using enum TTimeLabelForm;
    struct Case {
        const char *name;
        double start;
        double seconds;
        TTimeLabelForm form;
    };
    const double morning = kChristmasEve + EncodeTime(9, 15, 30, 123);
    const Case cases[] = {
        {"10 ms", morning, 0.01, Milliseconds},
        {"45 ms", morning, 0.045, Milliseconds},
        {"0.6 s", morning, 0.6, Milliseconds},
        {"1.9 s", morning, 1.9, Milliseconds},
        {"2.5 s", morning, 2.5, Clock},
        {"10 s", morning, 10, Clock},
        {"1 min", morning, 60, Clock},
        {"10 min", morning, 600, Clock},
        {"1 h", morning, 3600, Clock},
        {"6 h", morning, 6 * 3600, Clock},
        {"14 h", morning, 14 * 3600, Clock},
        {"20 h over midnight", morning, 20 * 3600, Dated},
        {"3 h over midnight", kChristmasEve + EncodeTime(22, 30, 0), 3 * 3600, Dated},
        {"1 day from midnight", kChristmasEve, 86400, Dated},
        {"3 days", morning, 3 * 86400, Dated},
        {"30 days", morning, 30 * 86400, Dated},
        {"194 days", morning, 194 * 86400, Dated},
        {"200 days", morning, 200 * 86400, Dated},
        {"3 years", morning, 3 * 365 * 86400, Dated},
    };
    const std::pair<const char *, TTextWidth> measures[] = {{"even digits", EvenDigits},
                                                            {"uneven digits", UnevenDigits}};
    for (const Case &c : cases) {
        for (double width : {300.0, 640.0, 1920.0}) {
            for (const auto &[measureName, measure] : measures) {
                SCOPED_TRACE(testing::Message() << c.name << " on " << width << " px, " << measureName);
                const double end = c.start + c.seconds * kSecond;
                const TTimeTicks axis = TimeAxisTicks(c.start, end, width, measure, kGap, ",");
                EXPECT_EQ(axis.Form, c.form);
                ASSERT_GE(axis.Ticks.size(), 2u);

                // Round steps of the form's own range, ticks on their whole multiples.
                const std::int64_t step = axis.StepMs;
                const std::int64_t kDay = 86400000;
                switch (c.form) {
                case Milliseconds: EXPECT_TRUE(step >= 1 && step <= 500) << step; break;
                case Clock: EXPECT_TRUE(step >= 1000 && step <= 12 * 3600000) << step; break;
                case Dated: EXPECT_TRUE(step >= 60000 || axis.StepMonths > 0) << step; break;
                case Elapsed:
                case ElapsedDays: ADD_FAILURE() << "a dated view with an elapsed form"; break;
                }
                const std::int64_t origin = step % (7 * kDay) == 0 ? 2 * kDay : 0;  // a Monday
                double widest = 0;
                for (std::size_t i = 0; i < axis.Ticks.size(); ++i) {
                    const TTimeTick &tick = axis.Ticks[i];
                    EXPECT_GE(tick.Time, c.start);
                    EXPECT_LE(tick.Time, end);
                    if (axis.StepMonths > 0) {
                        const DateTimeParts d = DecodeDateTime(tick.Time);
                        const int month = d.year * 12 + d.month - 1;
                        EXPECT_EQ(Ms(tick.Time) % kDay, 0) << tick.Text;
                        EXPECT_EQ(d.day, 1) << tick.Text;
                        EXPECT_EQ(month % axis.StepMonths, 0) << tick.Text;
                        if (i > 0) {
                            const DateTimeParts p = DecodeDateTime(axis.Ticks[i - 1].Time);
                            EXPECT_EQ(month - (p.year * 12 + p.month - 1), axis.StepMonths);
                        }
                    } else {
                        EXPECT_EQ(((Ms(tick.Time) - origin) % step + step) % step, 0) << tick.Text;
                        if (i > 0) {
                            EXPECT_EQ(Ms(tick.Time) - Ms(axis.Ticks[i - 1].Time), step);
                        }
                    }
                    EXPECT_EQ(tick.Text, ExpectedLabel(c.form, tick.Time, ","));
                    widest = std::max(widest, measure(tick.Text));
                }
                // No two labels, centred on their ticks, come closer than the gap.
                const double pxPerDay = width / (end - c.start);
                for (std::size_t i = 1; i < axis.Ticks.size(); ++i) {
                    const TTimeTick &a = axis.Ticks[i - 1];
                    const TTimeTick &b = axis.Ticks[i];
                    EXPECT_GE(static_cast<double>(Ms(b.Time) - Ms(a.Time)) / 86400000.0 * pxPerDay + 1e-9,
                              (measure(a.Text) + measure(b.Text)) / 2 + kGap)
                        << a.Text << " / " << b.Text;
                }
                // And not much sparser than the labels need, unless the form has no finer step:
                // the ladder's widest leap is 2 to 7 days.
                const double stepDays =
                    axis.StepMonths > 0 ? axis.StepMonths * 28.0 : static_cast<double>(step) / 86400000.0;
                if (step != 1 && step != 1000 && step != 60000) {
                    EXPECT_LE(stepDays * pxPerDay, 3.5 * (widest + kGap));
                }
            }
        }
    }
}

TEST(TimeAxis, ReadsAsTheFormsShow) {
    const double t = kChristmasEve + EncodeTime(9, 15, 30, 0);
    const auto texts = [](const TTimeTicks &axis) {
        std::vector<std::string> out;
        for (const TTimeTick &tick : axis.Ticks) out.push_back(tick.Text);
        return out;
    };
    // 0.6 s on 400 px: 100 ms apart, with the separator given.
    EXPECT_EQ(texts(TimeAxisTicks(t, t + 0.6 * kSecond, 400, EvenDigits, kGap, ",")),
              (std::vector<std::string>{"30,000", "30,100", "30,200", "30,300", "30,400", "30,500", "30,600"}));
    EXPECT_EQ(TimeAxisTicks(t, t + 0.6 * kSecond, 400, EvenDigits, kGap, ".").Ticks.front().Text, "30.000");
    // One hour on 640 px: whole ten minutes.
    EXPECT_EQ(texts(TimeAxisTicks(t, t + 3600 * kSecond, 640, EvenDigits, kGap, ",")),
              (std::vector<std::string>{"09:20:00", "09:30:00", "09:40:00", "09:50:00", "10:00:00", "10:10:00"}));
    // Three hours over midnight: the date joins the hours.
    const double late = kChristmasEve + EncodeTime(22, 30, 0);
    EXPECT_EQ(texts(TimeAxisTicks(late, late + 3 * 3600 * kSecond, 640, EvenDigits, kGap, ",")),
              (std::vector<std::string>{"24.12 22:30", "24.12 23:00", "24.12 23:30", "25.12 00:00", "25.12 00:30",
                                        "25.12 01:00", "25.12 01:30"}));
    // 194 days on 640 px: the 1st of every month.
    const TTimeTicks months = TimeAxisTicks(kChristmasEve, kChristmasEve + 194, 640, EvenDigits, kGap, ",");
    EXPECT_EQ(months.StepMonths, 1);
    EXPECT_EQ(texts(months), (std::vector<std::string>{"01.01 00:00", "01.02 00:00", "01.03 00:00", "01.04 00:00",
                                                       "01.05 00:00", "01.06 00:00", "01.07 00:00"}));
}

TEST(TimeAxis, WeeksStartOnMondays) {
    // 10 days on 300 px want a step longer than two days: whole weeks, from Monday 25.12.2023.
    const double t = kChristmasEve + EncodeTime(9, 15, 30);
    const TTimeTicks axis = TimeAxisTicks(t, t + 10, 300, EvenDigits, kGap, ",");
    EXPECT_EQ(axis.StepMs, 7 * 86400000LL);
    ASSERT_EQ(axis.Ticks.size(), 2u);
    EXPECT_EQ(axis.Ticks[0].Text, "25.12 00:00");
    EXPECT_EQ(axis.Ticks[1].Text, "01.01 00:00");
}

TEST(TimeAxis, SecondsAroundMidnightKeepTheClock) {
    // On the whole-minute grid of dated labels seven seconds would show one label at most.
    const double t = kChristmasEve + 1 - 3 * kSecond;
    const TTimeTicks axis = TimeAxisTicks(t, t + 7 * kSecond, 640, EvenDigits, kGap, ",");
    EXPECT_EQ(axis.Form, TTimeLabelForm::Clock);
    ASSERT_FALSE(axis.Ticks.empty());
    EXPECT_EQ(axis.Ticks.front().Text, "23:59:57");
    EXPECT_EQ(axis.Ticks.back().Text, "00:00:04");
}

TEST(TimeAxis, TimeRunsOnThroughTheStartOfTheCount) {
    // A record without a date starts at 0; panned left of it the seconds still count forward.
    const TTimeTicks axis = TimeAxisTicks(-0.5 * kSecond, 1.0 * kSecond, 1000, EvenDigits, kGap, ",");
    ASSERT_EQ(axis.StepMs, 100);
    EXPECT_EQ(axis.Ticks.front().Text, "59,500");
    EXPECT_EQ(axis.Ticks[5].Text, "00,000");
    EXPECT_EQ(axis.Ticks.back().Text, "01,000");
}

TEST(TimeAxis, ARecordWithoutADateCountsFromItsFirstSample) {
    // UVK time stamps start at an arbitrary zero (here 0.37 days); a calendar would read 1899.
    const double first = 0.37;
    const auto texts = [](const TTimeTicks &axis) {
        std::vector<std::string> out;
        for (const TTimeTick &tick : axis.Ticks) out.push_back(tick.Text);
        return out;
    };
    const auto axis = [&](double fromSeconds, double seconds, double width) {
        const double start = first + fromSeconds * kSecond;
        return TimeAxisTicks(start, start + seconds * kSecond, width, EvenDigits, kGap, ",", first);
    };
    // Three days on 640 px: days and hours from the first sample.
    const TTimeTicks three = axis(0, 3 * 86400, 640);
    EXPECT_EQ(three.Form, TTimeLabelForm::ElapsedDays);
    EXPECT_EQ(texts(three), (std::vector<std::string>{"0 д 00:00", "0 д 12:00", "1 д 00:00", "1 д 12:00", "2 д 00:00",
                                                      "2 д 12:00", "3 д 00:00"}));
    EXPECT_DOUBLE_EQ(three.Ticks.front().Time, first);
    EXPECT_NEAR(three.Ticks[1].Time, first + 0.5, 1e-9);
    // Under two days the hours run on past 24.
    EXPECT_EQ(texts(axis(46 * 3600, 3600 * 1.75, 640)),
              (std::vector<std::string>{"46:00:00", "46:10:00", "46:20:00", "46:30:00", "46:40:00", "46:50:00",
                                        "47:00:00", "47:10:00", "47:20:00", "47:30:00", "47:40:00"}));
    EXPECT_EQ(texts(axis(0, 3600, 640)).front(), "00:00:00");
    // Seconds far into the record keep them; fractions of a second as anywhere else.
    EXPECT_EQ(texts(axis(3 * 86400 + 10, 8, 640)).front(), "72:00:10");
    EXPECT_EQ(axis(5, 0.6, 400).Ticks.front().Text, "05,000");
    // Left of the first sample the time counts back.
    EXPECT_EQ(texts(axis(-1800, 3600, 640)).front(), "-00:30:00");

    // No span or width shows a date, and every label is a round step from the first sample.
    for (const double seconds : {2.5, 60.0, 3600.0, 86400.0, 3 * 86400.0, 30 * 86400.0, 400 * 86400.0}) {
        for (const double width : {300.0, 640.0, 1920.0}) {
            SCOPED_TRACE(testing::Message() << seconds << " s on " << width << " px");
            const TTimeTicks a = axis(0, seconds, width);
            ASSERT_GE(a.Ticks.size(), 2u);
            EXPECT_TRUE(a.Form == TTimeLabelForm::Elapsed || a.Form == TTimeLabelForm::ElapsedDays);
            EXPECT_EQ(a.StepMonths, 0);
            for (const TTimeTick &tick : a.Ticks) {
                EXPECT_EQ(tick.Text.find('.'), std::string::npos) << tick.Text;
                EXPECT_EQ(Ms(tick.Time - first) % a.StepMs, 0) << tick.Text;
            }
        }
    }
}

TEST(TimeAxis, DegenerateViewsAndNarrowAxes) {
    const double t = kChristmasEve;
    EXPECT_TRUE(TimeAxisTicks(t, t, 640, EvenDigits, kGap, ",").Ticks.empty());
    EXPECT_TRUE(TimeAxisTicks(t + 1, t, 640, EvenDigits, kGap, ",").Ticks.empty());
    EXPECT_TRUE(TimeAxisTicks(NAN, t, 640, EvenDigits, kGap, ",").Ticks.empty());
    EXPECT_TRUE(TimeAxisTicks(t, INFINITY, 640, EvenDigits, kGap, ",").Ticks.empty());
    EXPECT_TRUE(TimeAxisTicks(t, t + 1, 0, EvenDigits, kGap, ",").Ticks.empty());
    EXPECT_TRUE(TimeAxisTicks(1e300, 2e300, 640, EvenDigits, kGap, ",").Ticks.empty());
    // An axis narrower than one label still gets at most one, inside the view.
    for (double days : {1e-6, 0.5, 3.0, 400.0, 3000.0}) {
        const TTimeTicks axis = TimeAxisTicks(t, t + days, 30, EvenDigits, kGap, ",");
        EXPECT_LE(axis.Ticks.size(), 1u) << days;
        for (const TTimeTick &tick : axis.Ticks) EXPECT_TRUE(tick.Time >= t && tick.Time <= t + days) << days;
    }
    // A view shorter than a millisecond holds at most the one tick it covers.
    EXPECT_LE(TimeAxisTicks(t, t + 0.0005 * kSecond, 1920, EvenDigits, kGap, ",").Ticks.size(), 1u);
}

}  // namespace
}  // namespace velinta
