/*
 * Tests for the spectrum plot: number and decade text, error sentences, and a plot that maps
 * frequency and amplitude to pixels, reduces bins to a polyline, reads values under a cursor and
 * places axis ticks. Each plot comes from the Plot helper, which takes every sample of the first
 * source through SpectraOfRange and then hands the result to SetSpectra, SetScale and SetSize in
 * that order. Signals are sines that sit exactly on a bin, so the expected peaks and amplitudes
 * follow from the sample count alone.
 */
#include "core/analysis/spectrum_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <vector>

namespace velinta {
namespace {

// A day number; stamps are in days, so SineOnBin divides seconds by 86400.
constexpr double kStart = 45000.5;

struct TChannelData {
    std::vector<double> da;
    std::vector<float> po;
};

// n samples every `period` seconds of amplitude * sin(2 pi bin t / (n period)).
TChannelData SineOnBin(std::size_t n, double period, double bin, double amplitude) {
    TChannelData d;
    for (std::size_t i = 0; i < n; ++i) {
        // The sine below is indexed by sample, not by stamp, so with a 1 s period bin 50 of 1000
        // samples is 50 / 1000 = 0.05 Hz.
        d.da.push_back(kStart + static_cast<double>(i) * period / 86400);
        d.po.push_back(static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * bin * static_cast<double>(i) / static_cast<double>(n))));
    }
    return d;
}

// The braces fill channel index, name, times and values in that order; the name carries the unit
// in brackets, which the readout texts use.
TSpectrumSource Source(int channel, const char *name, const TChannelData &d) { return {channel, name, d.da, d.po}; }

TSpectrumPlot Plot(const std::vector<TSpectrumSource> &sources, TFrequencyScale scale, double w = 500, double h = 300,
                   std::size_t maxPoints = kSpectrumMaxPoints) {
    TSpectrumPlot plot;
    // The range runs from 0 to the first source's sample count; with no sources it is 0..0, which
    // gives no spectra and no error.
    const std::size_t n = sources.empty() ? 0 : sources.front().Times.size();
    // Every test builds its data at 1 s steps, so the period is fixed here and not read from the
    // stamps.
    const double period = 1.0;
    plot.SetSpectra(SpectraOfRange(sources, 0, n, period, maxPoints));
    plot.SetScale(scale);
    plot.SetSize(w, h);
    return plot;
}

TEST(SpectrumText, NumbersKeepFourSignificantDigits) {
    struct Case {
        double value;
        char sep;
        const char *text;
    };
    // Four significant digits, even when rounding crosses a decade (0.99999 gives "1,000", 9.99996
    // gives "10,00"); below 0.001 the value switches to a power of ten with superscript digits,
    // large values keep every integer digit, and NaN shows as a dash.
    const Case cases[] = {
        {1, ',', "1,000"},
        {0.01234, ',', "0,01234"},
        {12340, ',', "12340"},
        {123456, ',', "123456"},
        {0.99999, ',', "1,000"},
        {9.99996, ',', "10,00"},
        {-2.5, '.', "-2.500"},
        {0, ',', "0"},
        {0.001, ',', "0,001000"},
        {0.00012346, ',', "0,0001235"},
        {1.234e-5, ',', "1,234·10⁻⁵"},
        {0.00099996, ',', "0,001000"},
        {9.99996e-6, ',', "1,000·10⁻⁵"},
        {-3e-9, '.', "-3.000·10⁻⁹"},
        {std::numeric_limits<double>::quiet_NaN(), ',', "—"},
    };
    for (const Case &c : cases) EXPECT_EQ(SignificantText(c.value, c.sep), c.text) << c.value;
    // The unit is the bracketed part of the channel name; a name without brackets gives the bare
    // number.
    EXPECT_EQ(AmplitudeText(0.5, "Ur [В]", ','), "0,5000 В");
    EXPECT_EQ(AmplitudeText(0.5, "Ur", ','), "0,5000");
}

TEST(SpectrumText, PowersOfTenAsAxisLabels) {
    struct Case {
        int exponent;
        const char *text;
    };
    const Case cases[] = {{-7, "10⁻⁷"}, {-4, "10⁻⁴"}, {-3, "0,001"}, {-1, "0,1"}, {0, "1"},
                          {2, "100"},   {4, "10000"}, {5, "10⁵"},    {12, "10¹²"}};
    // Exponents from -3 to 4 are written as plain decimals, the others as powers of ten.
    for (const Case &c : cases) EXPECT_EQ(DecadeText(c.exponent, ','), c.text) << c.exponent;
}

TEST(SpectrumText, EveryErrorHasItsOwnSentence) {
    std::set<std::string> texts;
    for (TSpectrumError e : {TSpectrumError::NoSamples, TSpectrumError::TooFewSamples, TSpectrumError::NoPeriod,
                             TSpectrumError::TimesNotAscending, TSpectrumError::NotFinite}) {
        const std::string text = SpectrumErrorText(e);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '.');
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 5u);
    // None has no sentence; the other five each end in a full stop and differ from one another.
    EXPECT_EQ(SpectrumErrorText(TSpectrumError::None), "");
    // The channel index is shown counting from one: index 2 reads as channel 3.
    EXPECT_EQ(SpectrumNoChannelText(2), "В канале 3 нет отсчетов.");
}

TEST(SpectrumPlot, AxesHoldEveryBinAndMapBothWays) {
    const TChannelData d = SineOnBin(1000, 1.0, 50, 2.0);
    for (TFrequencyScale scale : {TFrequencyScale::Linear, TFrequencyScale::Logarithmic}) {
        const TSpectrumPlot plot = Plot({Source(0, "Ur [В]", d)}, scale);
        ASSERT_TRUE(plot.HasCurves());
        // A logarithmic axis cannot hold 0 Hz, so it starts at the first bin, 1 / (1000 · 1 s) =
        // 0.001 Hz; both scales end at half the 1 Hz rate.
        EXPECT_EQ(plot.FrequencyMin(), scale == TFrequencyScale::Linear ? 0.0 : 0.001);
        EXPECT_DOUBLE_EQ(plot.FrequencyMax(), 0.5);
        // The decade above the peak of 2 V, and at most seven decades below.
        EXPECT_DOUBLE_EQ(plot.AmplitudeMax(), 10);
        // The bottom stays within seven decades of the top, 10 → 1e-6.
        EXPECT_GE(plot.AmplitudeMin(), 1e-6);
        EXPECT_LT(plot.AmplitudeMin(), plot.AmplitudeMax());
        EXPECT_NEAR(plot.X(plot.FrequencyMin()), 0, 1e-9);
        EXPECT_NEAR(plot.X(plot.FrequencyMax()), 500, 1e-9);
        EXPECT_NEAR(plot.Y(plot.AmplitudeMax()), 0, 1e-9);
        EXPECT_NEAR(plot.Y(plot.AmplitudeMin()), 300, 1e-9);
        // Zero amplitude lies below any decade and lands on the bottom edge, 300.
        EXPECT_EQ(plot.Y(0), 300);
        for (double hz : {0.001, 0.0123, 0.25, 0.5}) EXPECT_NEAR(plot.FrequencyAt(plot.X(hz)), hz, 1e-12);
        // The peak is inside the plot, below its top.
        const TPlotPoint peak = plot.PeakPoint(0);
        EXPECT_NEAR(peak.X, plot.X(0.05), 1e-9);
        EXPECT_GT(peak.Y, 0);
        EXPECT_LT(peak.Y, 300);
    }
}

TEST(SpectrumPlot, AMillionBinsDrawAsAFewPointsPerColumnAndKeepThePeak) {
    const std::size_t n = std::size_t{1} << 20;
    const TChannelData d = SineOnBin(n, 1.0, 123457, 1.0);
    const TSpectrumPlot plot = Plot({Source(0, "Ur [В]", d)}, TFrequencyScale::Linear, 640, 300);
    const std::vector<TPlotPoint> line = plot.Polyline(0);
    // 2^20 samples give 2^19 + 1 bins for 640 columns; the line keeps one to four points per
    // column instead of every bin.
    EXPECT_LE(line.size(), 4u * 640u);
    EXPECT_GE(line.size(), 640u);
    for (const TPlotPoint &p : line) {
        ASSERT_GE(p.X, 0);
        ASSERT_LE(p.X, 640);
    }
    // The highest point of the line is the peak bin.
    const double highest = std::min_element(line.begin(), line.end(), [](auto &a, auto &b) { return a.Y < b.Y; })->Y;
    // The smallest Y is the highest point, and it has to be the peak bin's own value, so reducing
    // the bins per column must not drop the peak.
    EXPECT_NEAR(highest, plot.Y(plot.Spectra()[0].Spectrum.Amplitude[123457]), 1e-9);
    EXPECT_TRUE(std::is_sorted(line.begin(), line.end(), [](auto &a, auto &b) { return a.X < b.X; }));
}

TEST(SpectrumPlot, FewBinsDrawOnePointEachAndTheLogarithmicAxisLeavesOutZeroHertz) {
    const TChannelData d = SineOnBin(32, 1.0, 4, 1.0);
    const TSpectrumPlot linear = Plot({Source(0, "Ur [В]", d)}, TFrequencyScale::Linear);
    // 32 samples give 32 / 2 + 1 = 17 bins, all drawn on the linear axis, with bin 0 at the left
    // edge.
    EXPECT_EQ(linear.Polyline(0).size(), 17u);
    EXPECT_EQ(linear.Polyline(0).front().X, 0);
    const TSpectrumPlot log = Plot({Source(0, "Ur [В]", d)}, TFrequencyScale::Logarithmic);
    const std::vector<TPlotPoint> line = log.Polyline(0);
    // The logarithmic axis drops bin 0, leaving 16 points from bin 1 at the left edge to bin 16
    // (0.5 Hz) at the right.
    ASSERT_EQ(line.size(), 16u);
    EXPECT_NEAR(line.front().X, 0, 1e-9);
    EXPECT_NEAR(line.back().X, 500, 1e-9);
}

TEST(SpectrumPlot, TheReadoutTakesEachChannelsNearestBin) {
    const TChannelData ur = SineOnBin(1000, 1.0, 50, 2.0);
    const TChannelData us = SineOnBin(1000, 1.0, 200, 0.01);
    const TSpectrumPlot plot = Plot({Source(0, "Ur [В]", ur), Source(1, "Us [В]", us)}, TFrequencyScale::Linear);
    // 0.05 Hz is bin 50; a fifth of a bin beside it reads the same bin.
    EXPECT_EQ(
        plot.ReadoutAt(plot.X(0.0502), ','),
        "f = 0,05000 Гц; Ur = 2,000 В; Us = " + SignificantText(plot.Spectra()[1].Spectrum.Amplitude[50], ',') + " В");
    // At 0.2 Hz the roles swap: Us reads its own peak and Ur reads whatever its spectrum holds at
    // bin 200.
    EXPECT_EQ(plot.ReadoutAt(plot.X(0.2), '.'),
              "f = 0.2000 Гц; Ur = " + SignificantText(plot.Spectra()[0].Spectrum.Amplitude[200], '.') +
                  " В; Us = 0.01000 В");
    // Each channel's peak is listed in source order, frequency first.
    EXPECT_EQ(plot.PeaksText(','), "Ur: пик 0,05000 Гц, 2,000 В; Us: пик 0,2000 Гц, 0,01000 В");
    // Left of the plot reads its first bin, right of it the last.
    EXPECT_TRUE(plot.ReadoutAt(-50, ',').starts_with("f = 0 Гц;")) << plot.ReadoutAt(-50, ',');
    // The cursor is clamped, so positions outside the plot read the edge bins instead of nothing.
    EXPECT_TRUE(plot.ReadoutAt(9999, ',').starts_with("f = 0,5000 Гц;")) << plot.ReadoutAt(9999, ',');
}

TEST(SpectrumPlot, TheResolutionLineSaysWhatTheSpectrumIsMadeOf) {
    const TChannelData whole = SineOnBin(4096, 1.0, 100, 1.0);
    // 4096 samples at 1 Hz give a bin step of 1 / 4096 ≈ 0.0002441 Hz.
    EXPECT_EQ(Plot({Source(0, "Ur [В]", whole)}, TFrequencyScale::Linear).ResolutionText(','),
              "Отсчетов: 4096, точек: 4096; дискретизация 1,000 Гц, шаг по частоте 0,0002441 Гц");
    TChannelData gappy = whole;
    // Removing 10 samples leaves 4086 and a gap, so the range is resampled onto the 1 s grid,
    // giving 4096 points again.
    gappy.da.erase(gappy.da.begin() + 100, gappy.da.begin() + 110);
    gappy.po.erase(gappy.po.begin() + 100, gappy.po.begin() + 110);
    // With at most 1024 points the 4096 are averaged in fours, giving a 0.25 Hz rate; the bin step
    // stays 0.25 / 1024 = 1/4096 Hz, and the interpolation step quoted is the 1 s period.
    EXPECT_EQ(Plot({Source(0, "Ur [В]", gappy)}, TFrequencyScale::Linear, 500, 300, 1024).ResolutionText(','),
              "Отсчетов: 4086, точек: 1024 (средние по 4); дискретизация 0,2500 Гц, шаг по частоте 0,0002441 Гц; "
              "пропуски и скачки времени заполнены линейной интерполяцией с шагом 1,000 с");
}

TEST(SpectrumPlot, RangesWithoutASpectrumLeaveNoCurveAndSayWhy) {
    const TChannelData three = SineOnBin(3, 1.0, 1, 1.0);
    const TSpectrumPlot plot = Plot({Source(0, "Ur [В]", three)}, TFrequencyScale::Logarithmic);
    // Three samples are too few, so every text and the polyline come back empty and EmptyText
    // shows the error's sentence.
    EXPECT_FALSE(plot.HasCurves());
    EXPECT_EQ(plot.Error(), TSpectrumError::TooFewSamples);
    EXPECT_TRUE(plot.Polyline(0).empty());
    EXPECT_EQ(plot.ReadoutAt(100, ','), "");
    EXPECT_EQ(plot.PeaksText(','), "");
    EXPECT_EQ(plot.ResolutionText(','), "");
    EXPECT_EQ(plot.EmptyText(), SpectrumErrorText(TSpectrumError::TooFewSamples));
    // Nothing asked for is no error.
    EXPECT_EQ(Plot({}, TFrequencyScale::Linear).Error(), std::nullopt);
    // Without any source there is no error, only a sentence saying that no channel with samples is
    // shown.
    EXPECT_EQ(Plot({}, TFrequencyScale::Linear).EmptyText(), "Нет показанных каналов с отсчетами.");
}

TEST(SpectrumPlot, AxisLabelsKeepTheirDistanceAndReadAsTheValues) {
    const TChannelData d = SineOnBin(1 << 14, 1.0, 1000, 1.0);
    for (TFrequencyScale scale : {TFrequencyScale::Linear, TFrequencyScale::Logarithmic}) {
        SCOPED_TRACE(scale == TFrequencyScale::Linear ? "linear" : "logarithmic");
        const TSpectrumPlot plot = Plot({Source(0, "Ur [В]", d)}, scale, 640, 300);
        std::vector<TAxisTick> labelled;
        for (const TAxisTick &t : plot.FrequencyTicks(',')) {
            // Every tick, labelled or not, sits where X puts its value, so ticks and curve agree.
            EXPECT_NEAR(t.Pos, plot.X(t.Value), 1e-9);
            EXPECT_GE(t.Pos, -1e-9);
            EXPECT_LE(t.Pos, 640 + 1e-9);
            // Unlabelled ticks are allowed; only the labelled ones must keep the minimum spacing.
            if (!t.Text.empty()) labelled.push_back(t);
        }
        ASSERT_GE(labelled.size(), 3u);
        for (std::size_t i = 1; i < labelled.size(); ++i) {
            EXPECT_GE(labelled[i].Pos - labelled[i - 1].Pos, kSpectrumLabelSpacingX - 1e-9);
        }
        if (scale == TFrequencyScale::Logarithmic) {
            // 1/16384 Hz up to 0.5 Hz: the decades 0,001 ... 0,1 are labelled as such.
            std::vector<std::string> texts;
            for (const TAxisTick &t : labelled) texts.push_back(t.Text);
            // The axis spans 1/16384 ≈ 6.1e-5 Hz up to 0.5 Hz, so 0.001 and 0.1 are whole decades
            // inside it and are written as DecadeText writes them.
            EXPECT_NE(std::find(texts.begin(), texts.end(), "0,001"), texts.end());
            EXPECT_NE(std::find(texts.begin(), texts.end(), "0,1"), texts.end());
        } else {
            EXPECT_EQ(labelled.front().Text, "0");
            EXPECT_EQ(labelled[1].Text, "0,1");
        }
    }
    const TSpectrumPlot plot = Plot({Source(0, "Ur [В]", d)}, TFrequencyScale::Linear, 640, 100);
    // Starts far below any position, so the first labelled tick passes the spacing check.
    double last = -1e9;
    int labelledDecades = 0;
    for (const TAxisTick &t : plot.AmplitudeTicks(',')) {
        EXPECT_NEAR(t.Pos, plot.Y(t.Value), 1e-9);
        if (t.Text.empty()) continue;
        EXPECT_GE(t.Pos - last, kSpectrumLabelSpacingY - 1e-9);
        last = t.Pos;
        ++labelledDecades;
    }
    EXPECT_GE(labelledDecades, 2);
    // The first amplitude tick is the top of the axis, the decade above the peak.
    EXPECT_EQ(plot.AmplitudeTicks(',').front().Text, "10");
}

}  // namespace
}  // namespace velinta
