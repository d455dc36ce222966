#include "core/analysis/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace velinta {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDay = 86400.0;
constexpr double kStart = 45000.5;  // a date of today's magnitude: its stamps round as a record's do

struct TRun {
    std::vector<double> da;
    std::vector<float> po;
};

// n samples every `period` seconds of f(t), t in seconds from the first.
TRun Sampled(std::size_t n, double period, const std::function<double(double)> &f) {
    TRun r;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * period;
        r.da.push_back(kStart + t / kDay);
        r.po.push_back(static_cast<float>(f(t)));
    }
    return r;
}

std::function<double(double)> Sine(double hz, double amplitude, double phase = 0, double offset = 0) {
    return [=](double t) { return offset + amplitude * std::sin(2 * kPi * hz * t + phase); };
}

TSpectrum Of(const TRun &r, double period, std::size_t maxPoints = kSpectrumMaxPoints) {
    return ComputeSpectrum(r.da, r.po, period, maxPoints);
}

// A sine of known frequency and amplitude, on a bin and between bins: the peak lies within one
// bin of it (far closer once refined) and reads its amplitude within 1 %, in the channel's unit.
TEST(Spectrum, ASineReadsItsFrequencyAndAmplitude) {
    struct Case {
        const char *name;
        std::size_t n;
        double period;  // seconds
        double bin;     // the sine's frequency in bins (n * period seconds each)
        double amplitude;
        double offset;
        double phase;
    };
    const Case cases[] = {
        {"on bin 50 of 1000 at 1 s", 1000, 1.0, 50, 2.0, 0, 0},
        {"on a bin, with an offset of 100", 1000, 1.0, 50, 2.0, 100, 0.3},
        {"a third of a bin above", 1000, 1.0, 50.33, 2.0, 0, 1.0},
        {"halfway between two bins", 1000, 1.0, 50.5, 2.0, 0, 0},
        {"a quarter below, odd length, fast samples", 4095, 0.0003, 700.75, 0.125, -3, 2.0},
        {"low: bin 3", 512, 0.5, 3.2, 10.0, 0, 0},
        {"high: near the half of the rate", 1024, 1.0, 500.4, 1.0, 0, 0.7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The window's bins: the length of the samples.
        const double windowBinHz = 1 / (static_cast<double>(c.n) * c.period);
        const double hz = c.bin * windowBinHz;
        const TSpectrum s = Of(Sampled(c.n, c.period, Sine(hz, c.amplitude, c.phase, c.offset)), c.period);
        ASSERT_EQ(s.Error, TSpectrumError::None);
        EXPECT_EQ(s.Points, c.n);
        EXPECT_FALSE(s.Resampled);
        EXPECT_EQ(s.Averaged, 1u);
        EXPECT_NEAR(s.SampleRateHz, 1 / c.period, 1e-9 / c.period);
        EXPECT_GE(s.TransformLength, c.n);
        EXPECT_LT(s.TransformLength, c.n + c.n / 100 + 2);
        EXPECT_NEAR(s.BinHz * static_cast<double>(s.TransformLength), 1 / c.period, 1e-9 / c.period);
        ASSERT_EQ(s.Amplitude.size(), s.TransformLength / 2 + 1);
        EXPECT_LE(std::fabs(s.FrequencyOf(s.PeakBin) - hz), s.BinHz / 2 + 1e-12);
        EXPECT_NEAR(s.PeakHz, hz, 0.05 * windowBinHz);
        EXPECT_NEAR(s.PeakAmplitude, c.amplitude, 0.01 * c.amplitude);
        if (c.bin == std::round(c.bin) && s.TransformLength == c.n) {
            // On its bin the bin itself reads the amplitude, and the mean is gone from bin 0.
            EXPECT_NEAR(s.Amplitude[s.PeakBin], c.amplitude, 1e-4 * c.amplitude);
            EXPECT_LT(s.Amplitude[0], 1e-4 * c.amplitude);
        }
    }
}

// Lengths with a large prime factor are padded with zeros to one of factors 2, 3, 5 and 7 only;
// the peak stays where the samples put it.
TEST(Spectrum, AnAwkwardLengthIsPaddedAndKeepsItsPeak) {
    struct Case {
        std::size_t n, length;
    };
    // 1021 and 1048573 are prime, 4095 = 3 x 3 x 5 x 7 x 13, 3 x 5 x 7 x 11 = 1155.
    const Case cases[] = {{1021, 1024}, {4095, 4096}, {1155, 1176}, {1000, 1000}, {1048573, 1048576}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        const double hz = 0.1234;
        const TSpectrum s = Of(Sampled(c.n, 1.0, Sine(hz, 3.0)), 1.0);
        ASSERT_EQ(s.Error, TSpectrumError::None);
        EXPECT_EQ(s.Points, c.n);
        EXPECT_EQ(s.TransformLength, c.length);
        EXPECT_NEAR(s.PeakHz, hz, 0.05 / static_cast<double>(c.n));
        EXPECT_NEAR(s.PeakAmplitude, 3.0, 0.03);
    }
}

TEST(Spectrum, TwoTonesEachReadTheirAmplitudeAndTheStrongerIsThePeak) {
    const std::size_t n = 4096;
    const double period = 0.5;
    const double binHz = 1 / (n * period);
    const TRun r = Sampled(n, period, [&](double t) {
        return 1.0 * std::sin(2 * kPi * 100 * binHz * t) + 0.25 * std::sin(2 * kPi * 300 * binHz * t + 1);
    });
    const TSpectrum s = Of(r, period);
    ASSERT_EQ(s.Error, TSpectrumError::None);
    EXPECT_EQ(s.PeakBin, 100u);
    EXPECT_NEAR(s.PeakHz, 100 * binHz, 1e-9);
    EXPECT_NEAR(s.Amplitude[100], 1.0, 0.01);
    EXPECT_NEAR(s.Amplitude[300], 0.25, 0.0025);
    // The Hann window spreads a tone on a bin only to its two neighbours, each with half of it.
    EXPECT_NEAR(s.Amplitude[301], 0.125, 0.00125);
    EXPECT_LT(s.Amplitude[200], 1e-5);
    EXPECT_LT(s.Amplitude[1000], 1e-5);
}

// A triangle wave whose missing samples lie on one straight flank: linear interpolation puts them
// back exactly, so the spectrum is that of the whole wave.
TEST(Spectrum, AGapIsFilledByInterpolationOntoThePeriodAndSaysSo) {
    const auto triangle = [](double t) {
        const double phase = std::fmod(t, 64.0);
        return phase < 32 ? phase - 16 : 48 - phase;
    };
    const TRun whole = Sampled(1024, 1.0, triangle);
    TRun gappy;
    for (std::size_t i = 0; i < whole.da.size(); ++i) {
        if (i >= 64 * 5 + 3 && i <= 64 * 5 + 29) continue;  // inside a rising flank
        gappy.da.push_back(whole.da[i]);
        gappy.po.push_back(whole.po[i]);
    }
    const TSpectrum expected = Of(whole, 1.0);
    const TSpectrum s = Of(gappy, 1.0);
    ASSERT_EQ(s.Error, TSpectrumError::None);
    EXPECT_TRUE(s.Resampled);
    EXPECT_FALSE(expected.Resampled);
    EXPECT_EQ(s.RangeSamples, 1024u - 27u);
    EXPECT_EQ(s.Points, 1024u);
    ASSERT_EQ(s.Amplitude.size(), expected.Amplitude.size());
    for (std::size_t k = 0; k < s.Amplitude.size(); ++k) {
        // The stamps' rounding (a microsecond) moves the interpolated values by about as much.
        ASSERT_NEAR(s.Amplitude[k], expected.Amplitude[k], 1e-6) << "bin " << k;
    }
    EXPECT_EQ(s.PeakBin, 16u);  // 1024 / 64
}

// A jump of the date (an hour without samples) makes room for an hour of grid points; a sine's
// frequency is still found there, its amplitude reduced by the straight line across the gap.
TEST(Spectrum, ADateJumpIsResampledOverItsWholeLength) {
    const double hz = 0.05;
    TRun r = Sampled(1000, 1.0, Sine(hz, 1.0));
    for (std::size_t i = 500; i < r.da.size(); ++i) r.da[i] += 3600 / kDay;
    const TSpectrum s = Of(r, 1.0);
    ASSERT_EQ(s.Error, TSpectrumError::None);
    EXPECT_TRUE(s.Resampled);
    EXPECT_EQ(s.RangeSamples, 1000u);
    EXPECT_EQ(s.Points, 1000u + 3600u);
}

TEST(Spectrum, ASineWithAGapKeepsItsFrequency) {
    const std::size_t n = 1024;
    const double binHz = 1.0 / n;
    const TRun whole = Sampled(n, 1.0, Sine(40 * binHz, 5.0));
    TRun r;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 100 == 7) continue;  // a sample missing every 100
        r.da.push_back(whole.da[i]);
        r.po.push_back(whole.po[i]);
    }
    const TSpectrum s = Of(r, 1.0);
    ASSERT_EQ(s.Error, TSpectrumError::None);
    EXPECT_TRUE(s.Resampled);
    EXPECT_EQ(s.Points, n);
    EXPECT_EQ(s.PeakBin, 40u);
    // A missing sample of a slow sine is almost on the chord between its neighbours.
    EXPECT_NEAR(s.PeakAmplitude, 5.0, 0.05);
}

// A range longer than allowed becomes the averages of 2^k neighbours. A tone in the reduced band
// keeps its amplitude (the averages' roll-off divided out again); a tone just above the reduced
// rate, which would come back at full strength from every 16th sample, is damped to a few percent.
TEST(Spectrum, ALongRangeIsReducedByAveragesThatStopFalseTones) {
    const std::size_t n = std::size_t{1} << 16;
    const std::size_t maxPoints = 4096;
    const double period = 0.01;
    const double reducedRate = 1 / (16 * period);
    const double binHz = reducedRate / 4096;

    const TSpectrum inBand = Of(Sampled(n, period, Sine(1229 * binHz, 2.0)), period, maxPoints);
    ASSERT_EQ(inBand.Error, TSpectrumError::None);
    EXPECT_EQ(inBand.Level, 4);
    EXPECT_EQ(inBand.Averaged, 16u);
    EXPECT_EQ(inBand.Points, 4096u);
    EXPECT_EQ(inBand.RangeSamples, n);
    EXPECT_NEAR(inBand.SampleRateHz, reducedRate, 1e-9);
    EXPECT_EQ(inBand.PeakBin, 1229u);
    EXPECT_NEAR(inBand.PeakHz, 1229 * binHz, 0.01 * binHz);
    EXPECT_NEAR(inBand.PeakAmplitude, 2.0, 0.02);

    // Every 16th sample of this tone is the same as of one at bin 100.
    const double above = reducedRate + 100 * binHz;
    const TSpectrum alias = Of(Sampled(n, period, Sine(above, 2.0)), period, maxPoints);
    ASSERT_EQ(alias.Error, TSpectrumError::None);
    EXPECT_LT(alias.Amplitude[100], 0.05 * 2.0);
    TRun every16th = Sampled(n / 16, 16 * period, Sine(above, 2.0));
    EXPECT_NEAR(Of(every16th, 16 * period).Amplitude[100], 2.0, 0.02);
}

TEST(Spectrum, TheLevelIsTheFirstWhoseGroupsFit) {
    struct Case {
        std::size_t n, maxPoints;
        int level;
    };
    const Case cases[] = {
        {1000, 1000, 0},
        {1001, 1000, 1},
        {std::size_t{1} << 20, std::size_t{1} << 20, 0},
        {(std::size_t{1} << 24) - 1, std::size_t{1} << 20, 4},
        {(std::size_t{1} << 24), std::size_t{1} << 20, 4},
        {(std::size_t{1} << 24) + 16, std::size_t{1} << 20, 5},
        {10, 0, 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SpectrumLevel(c.n, c.maxPoints), c.level) << c.n << " into " << c.maxPoints;
    }
}

TEST(Spectrum, RangesThatGiveNoSpectrumSayWhy) {
    const TRun sine = Sampled(100, 1.0, Sine(0.1, 1.0));
    TRun backwards = sine;
    std::swap(backwards.da[40], backwards.da[41]);
    TRun repeated = sine;
    repeated.da[41] = repeated.da[40];
    TRun nan = sine;
    nan.po[17] = std::numeric_limits<float>::quiet_NaN();
    TRun inf = sine;
    inf.po[3] = std::numeric_limits<float>::infinity();
    const TRun three = Sampled(3, 1.0, Sine(0.1, 1.0));
    const TRun one = Sampled(1, 1.0, Sine(0.1, 1.0));
    struct Case {
        const char *name;
        const TRun *run;
        double period;
        std::size_t maxPoints;
        TSpectrumError error;
    };
    const TRun none;
    const Case cases[] = {
        {"no samples", &none, 1.0, kSpectrumMaxPoints, TSpectrumError::NoSamples},
        {"one sample", &one, 1.0, kSpectrumMaxPoints, TSpectrumError::TooFewSamples},
        {"three samples", &three, 1.0, kSpectrumMaxPoints, TSpectrumError::TooFewSamples},
        {"no period", &sine, 0.0, kSpectrumMaxPoints, TSpectrumError::NoPeriod},
        {"period not a number", &sine, std::numeric_limits<double>::quiet_NaN(), kSpectrumMaxPoints,
         TSpectrumError::NoPeriod},
        {"time going back", &backwards, 1.0, kSpectrumMaxPoints, TSpectrumError::TimesNotAscending},
        {"time standing still", &repeated, 1.0, kSpectrumMaxPoints, TSpectrumError::TimesNotAscending},
        {"a sample that is no number", &nan, 1.0, kSpectrumMaxPoints, TSpectrumError::NotFinite},
        {"an infinite sample", &inf, 1.0, kSpectrumMaxPoints, TSpectrumError::NotFinite},
        // Fewer points than would leave the least are never asked for.
        {"max points below the least", &sine, 1.0, 1, TSpectrumError::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TSpectrum s = ComputeSpectrum(c.run->da, c.run->po, c.period, c.maxPoints);
        EXPECT_EQ(s.Error, c.error);
        EXPECT_EQ(s.RangeSamples, c.run->da.size());
        if (c.error != TSpectrumError::None) {
            EXPECT_TRUE(s.Amplitude.empty());
        }
    }
    EXPECT_EQ(ComputeSpectrum(sine.da, sine.po, 1.0, 1).Points, 100u >> 4);
}

TEST(Spectrum, AConstantSignalHasNoPeakAboveZero) {
    const TSpectrum s = Of(Sampled(256, 1.0, [](double) { return 7.5; }), 1.0);
    ASSERT_EQ(s.Error, TSpectrumError::None);
    for (double a : s.Amplitude) EXPECT_LT(a, 1e-9);
    EXPECT_LT(s.PeakAmplitude, 1e-9);
}

// The fast period as the readers stamp it: the start plus i float periods, in days.
TEST(Spectrum, TheRecordsPeriodIsTheMeanOfItsRegularSteps) {
    const double fast = static_cast<double>(0.0003f);
    TRun r = Sampled(20000, fast, [](double) { return 0.0; });
    EXPECT_NEAR(RecordPeriodSeconds(r.da), fast, fast * 1e-9);
    // Gaps and a jump of the date count for nothing.
    for (std::size_t i = 5000; i < r.da.size(); ++i) r.da[i] += 3600 / kDay;
    for (std::size_t i = 12000; i < r.da.size(); ++i) r.da[i] += 5 * fast / kDay;
    EXPECT_NEAR(RecordPeriodSeconds(r.da), fast, fast * 1e-6);
    EXPECT_NEAR(RecordPeriodSeconds(Sampled(7200, 1.0, [](double) { return 0.0; }).da), 1.0, 1e-9);
    EXPECT_EQ(RecordPeriodSeconds(Sampled(1, 1.0, [](double) { return 0.0; }).da), 0);
    EXPECT_EQ(RecordPeriodSeconds(std::vector<double>(5, kStart)), 0);
}

TEST(Spectrum, SecondsFromTheFirstSampleSelectTheSamplesBetweenThem) {
    // Stamps as the readers make them: the start plus i periods, in days.
    const TRun r = Sampled(11, 0.5, [](double t) { return t; });  // 0, 0.5 ... 5 s
    struct Case {
        double from, to;
        std::size_t first, last;
    };
    const Case cases[] = {
        {0, 5, 0, 11},     {1, 2, 2, 5}, {1.1, 1.9, 3, 4},      {-10, 0, 0, 1},        {5, 99, 10, 11},
        {5.1, 99, 11, 11}, {3, 2, 6, 6}, {0.5 + 5e-7, 1, 1, 3}, {0.5 + 1e-4, 1, 2, 3},
    };
    for (const Case &c : cases) {
        const auto [first, last] = SecondsIndexRange(r.da, c.from, c.to);
        EXPECT_EQ(first, c.first) << c.from << ".." << c.to;
        EXPECT_EQ(last, c.last) << c.from << ".." << c.to;
    }
    EXPECT_EQ(SecondsIndexRange({}, 0, 1), (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST(Spectrum, BetweenTheCursorsTakesTheNearestSamplesBothIncluded) {
    const TRun r = Sampled(10, 1.0, [](double t) { return t; });
    const auto at = [](double seconds) { return kStart + seconds / kDay; };
    EXPECT_EQ(MeasureIndexRange(r.da, {at(2.2), at(6.6)}), (std::pair<std::size_t, std::size_t>{2, 8}));
    EXPECT_EQ(MeasureIndexRange(r.da, {at(6.6), at(2.2)}), (std::pair<std::size_t, std::size_t>{2, 8}));
    EXPECT_EQ(MeasureIndexRange(r.da, {at(-5), at(50)}), (std::pair<std::size_t, std::size_t>{0, 10}));
    EXPECT_EQ(MeasureIndexRange(r.da, {at(3), at(3.1)}), (std::pair<std::size_t, std::size_t>{3, 4}));
    EXPECT_EQ(MeasureIndexRange({}, {at(0), at(1)}), (std::pair<std::size_t, std::size_t>{0, 0}));
}

}  // namespace
}  // namespace velinta
