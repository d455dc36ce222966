#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/common/date_time.h"
#include "core/viewer/measure.h"

namespace velinta {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kNoon = 45000.5;  // 12:00:00

// Five samples a quarter of a second apart from noon.
struct MeasureFixture : ::testing::Test {
    std::vector<double> da;
    std::vector<float> po{1, 3, -1, 2, 0};
    MeasureFixture() {
        for (int i = 0; i < 5; ++i) da.push_back(kNoon + i * 0.25 * kSecond);
    }
    TMeasureCursors At(double a, double b) const { return {kNoon + a * kSecond, kNoon + b * kSecond}; }
    // The fixture as one channel of a dated record with quarter-second samples.
    std::vector<TReadoutChannel> Channel(const char *name = "Ur [В]") const { return {{name, da, po}}; }
    static constexpr TTimeBase kFast{false, 0, true};
};

std::string Text(const std::optional<TReadoutText> &t) { return t ? t->Full() : "(none)"; }

TEST_F(MeasureFixture, ReadOutTakesTheSamplesNearestToTheCursors) {
    // A at 0.3 s reads sample 1 (0.25 s); B at 0.9 s reads sample 4 (1.0 s).
    const std::optional<TMeasureReadout> r = MeasureReadout(da, po, At(0.3, 0.9));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->IndexA, 1u);
    EXPECT_EQ(r->IndexB, 4u);
    EXPECT_EQ(r->ValueA, 3);
    EXPECT_EQ(r->ValueB, 0);
    EXPECT_NEAR(r->Dt, 0.75, 1e-6);
    EXPECT_EQ(r->DU, -3);
    ASSERT_TRUE(r->Frequency.has_value());
    EXPECT_NEAR(*r->Frequency, 4.0 / 3, 1e-5);
    EXPECT_EQ(Text(MeasureText(Channel(), At(0.3, 0.9), kFast, ',')),
              "A: 12:00:00,250 Ur = 3,00 В; B: 12:00:01,000 Ur = 0,00 В; Δt = 0,750 с; ΔUr = -3,00 В; 1/Δt = 1,333 Гц");

    // B before A: the differences turn, the frequency does not.
    const std::optional<TMeasureReadout> back = MeasureReadout(da, po, At(0.9, 0.3));
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(back->Dt, -0.75, 1e-6);
    EXPECT_EQ(back->DU, 3);
    EXPECT_NEAR(*back->Frequency, 4.0 / 3, 1e-5);
    EXPECT_EQ(Text(MeasureText(Channel("Канал"), At(0.9, 0.3), kFast, '.')),
              "A: 12:00:01.000 Канал = 0.00; B: 12:00:00.250 Канал = 3.00; Δt = -0.750 с; ΔКанал = 3.00; "
              "1/Δt = 1.333 Гц");
}

TEST(Measure, TimesCarryTheirDaysWhenTheCursorsStandOnDifferentDays) {
    // 23:59:59.500 on 15.03.2023 and 00:00:00.500 the next day; then both on one day.
    const double evening = EncodeDate(2023, 3, 15) + EncodeTime(23, 59, 59, 500);
    const std::vector<double> da{evening, evening + kSecond};
    const std::vector<float> po{1, 2};
    // Whole seconds apart, but off the whole second: the milliseconds stay.
    const TTimeBase base = TimeBaseOf(evening, da);
    const std::vector<TReadoutChannel> ch{{"Ur [В]", da, po}};
    EXPECT_EQ(Text(MeasureText(ch, {da[0], da[1]}, base, ',')),
              "A: 15.03 23:59:59,500 Ur = 1,00 В; B: 16.03 00:00:00,500 Ur = 2,00 В; Δt = 1,000 с; ΔUr = 1,00 В; "
              "1/Δt = 1,000 Гц");
    const std::vector<double> sameDay{evening - kSecond, evening};
    const std::vector<TReadoutChannel> sd{{"Ur [В]", sameDay, po}};
    EXPECT_TRUE(Text(MeasureText(sd, {sameDay[0], sameDay[1]}, base, ','))
                    .starts_with("A: 23:59:58,500 Ur = 1,00 В; B: 23:59:59,500 Ur = 2,00 В;"));
}

TEST_F(MeasureFixture, ReadOutEdgeCases) {
    // Both cursors on one sample: no frequency.
    const std::optional<TMeasureReadout> same = MeasureReadout(da, po, At(0.45, 0.55));
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->IndexA, same->IndexB);
    EXPECT_FALSE(same->Frequency.has_value());
    EXPECT_TRUE(Text(MeasureText(Channel(), At(0.45, 0.55), kFast, ',')).ends_with("; 1/Δt = —"));
    // Outside the record the nearest end answers.
    const std::optional<TMeasureReadout> outside = MeasureReadout(da, po, At(-10, 10));
    ASSERT_TRUE(outside.has_value());
    EXPECT_EQ(outside->IndexA, 0u);
    EXPECT_EQ(outside->IndexB, 4u);
    // Only samples with a value count; a channel without any has no read-out.
    const std::vector<float> two{5, 6};
    EXPECT_EQ(MeasureReadout(da, two, At(0, 10))->IndexB, 1u);
    EXPECT_FALSE(MeasureReadout(da, std::vector<float>{}, At(0, 1)).has_value());
    EXPECT_FALSE(MeasureStatistics(std::vector<double>{}, po, At(0, 1)).has_value());
    // Channels without samples are left out of the texts; none left, no text.
    const std::vector<TReadoutChannel> empty{{"Us [В]", da, {}}};
    EXPECT_FALSE(MeasureText(empty, At(0, 1), kFast, ',').has_value());
    EXPECT_FALSE(MeasureStatisticsText(empty, At(0, 1), ',').has_value());
}

TEST_F(MeasureFixture, StatisticsCoverTheSamplesFromAToBBothIncluded) {
    // Samples 1..4: 3, -1, 2, 0; mean 1, RMS sqrt((9 + 1 + 4 + 0) / 4) = sqrt(3.5).
    for (const TMeasureCursors &c : {At(0.3, 0.9), At(0.9, 0.3)}) {
        const std::optional<TMeasureStats> s = MeasureStatistics(da, po, c);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->Count, 4u);
        EXPECT_EQ(s->Min, -1);
        EXPECT_EQ(s->Max, 3);
        EXPECT_DOUBLE_EQ(s->Mean, 1);
        EXPECT_DOUBLE_EQ(s->Rms, std::sqrt(3.5));
        EXPECT_EQ(Text(MeasureStatisticsText(Channel(), c, ',')),
                  "Между A и B отсчетов: 4; Ur: min -1,00 В, max 3,00 В, Ср 1,00 В, СКЗ 1,87 В");
    }
    // One sample: itself.
    const std::optional<TMeasureStats> one = MeasureStatistics(da, po, At(0.5, 0.5));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->Count, 1u);
    EXPECT_EQ(one->Rms, 1);
    EXPECT_EQ(one->Mean, -1);
}

TEST(Measure, CursorsStartAtThirdsOfTheView) { EXPECT_EQ(InitialCursors(3, 6), (TMeasureCursors{4, 5})); }

TEST(Measure, APressTakesTheNearerCursorWithinTheGrabDistance) {
    struct Case {
        double x, ax, bx;
        TMeasureCursor hit;
    };
    const Case cases[] = {
        {100, 100, 200, TMeasureCursor::A},    {196, 100, 200, TMeasureCursor::B},
        {104, 100, 200, TMeasureCursor::A},    {104.5, 100, 200, TMeasureCursor::None},
        {150, 100, 200, TMeasureCursor::None}, {103, 100, 105, TMeasureCursor::B},
        {102, 100, 104, TMeasureCursor::A},  // a tie goes to A
        {101, 100, 100, TMeasureCursor::A},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HitMeasureCursor(c.x, c.ax, c.bx), c.hit) << c.x << " " << c.ax << " " << c.bx;
}

TEST(Measure, NameAndUnitComeFromTheChannelName) {
    struct Case {
        const char *channel, *name, *unit;
    } cases[] = {
        {"Ur [В]", "Ur", "В"}, {"I [А]", "I", "А"}, {"Uк1 [мВ]", "Uк1", "мВ"}, {"Канал", "Канал", ""},
        {"U [", "U", ""},      {"", "U", ""},       {" [В]", "U", "В"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ChannelUnit(c.channel), c.unit) << c.channel;
        EXPECT_EQ(ChannelShortName(c.channel), c.name) << c.channel;
    }
}

TEST_F(MeasureFixture, EveryChannelIsReadOutUnderItsOwnName) {
    // Channel 2 reads its own samples; the times and Δt are the first channel's.
    const std::vector<float> po2{0.5f, 0.25f, 0, -0.25f, -0.5f};
    const std::vector<TReadoutChannel> two{{"Uк1 [В]", da, po}, {"Uк2 [мВ]", da, po2}};
    EXPECT_EQ(Text(MeasureText(two, At(0.3, 0.9), kFast, ',')),
              "A: 12:00:00,250 Uк1 = 3,00 В, Uк2 = 0,25 мВ; B: 12:00:01,000 Uк1 = 0,00 В, Uк2 = -0,50 мВ; "
              "Δt = 0,750 с; ΔUк1 = -3,00 В, ΔUк2 = -0,75 мВ; 1/Δt = 1,333 Гц");
    EXPECT_EQ(Text(MeasureStatisticsText(two, At(0.3, 0.9), ',')),
              "Между A и B отсчетов: 4; Uк1: min -1,00 В, max 3,00 В, Ср 1,00 В, СКЗ 1,87 В; "
              "Uк2: min -0,50 мВ, max 0,25 мВ, Ср -0,12 мВ, СКЗ 0,31 мВ");
}

TEST(Measure, TimesOfARecordWithoutADateCountFromItsFirstSample) {
    // UVK: no date, one sample a minute over three days from an arbitrary zero.
    std::vector<double> da;
    std::vector<float> po;
    for (int i = 0; i <= 3 * 24 * 60; ++i) {
        da.push_back(0.25 + i * 60 * kSecond);
        po.push_back(static_cast<float>(i % 7));
    }
    const TTimeBase base = TimeBaseOf(0, da);
    EXPECT_EQ(base, (TTimeBase{true, 0.25, false}));
    const std::vector<TReadoutChannel> ch{{"Uк1 [В]", da, po}};
    // 30 min and 2 days 3 h 4 min in: whole seconds, days from two on; Δt a day and more reads its days.
    const TMeasureCursors c{da[30], da[2 * 1440 + 3 * 60 + 4]};
    EXPECT_EQ(Text(MeasureText(ch, c, base, ',')),
              "A: 00:30:00 Uк1 = 2,00 В; B: 2 д 03:04:00 Uк1 = 5,00 В; Δt = 182040 с (2 д 02:34:00); ΔUк1 = 3,00 В; "
              "1/Δt = 0,000005493 Гц");
    const TMeasureCursors hours{da[0], da[47 * 60 + 30]};
    EXPECT_TRUE(Text(MeasureText(ch, hours, base, ',')).starts_with("A: 00:00:00 Uк1 = 0,00 В; B: 47:30:00 Uк1 ="));
}

TEST(Measure, FrequencyKeepsFourSignificantDigits) {
    const std::pair<double, const char *> cases[] = {
        {2, "2,000"},
        {0.5, "0,5000"},
        {4.0 / 3, "1,333"},
        {1000, "1000"},
        {12345, "12345"},
        {1 / 7200.0, "0,0001389"},
        {1e-12, "0,000000000"},
        {0, "0,000"},
        // Rounding into the next decade keeps four digits.
        {0.99999, "1,000"},
        {9.99996, "10,00"},
    };
    for (const auto &[hz, text] : cases) EXPECT_EQ(FormatFrequency(hz, ','), text) << hz;
}

}  // namespace
}  // namespace velinta
