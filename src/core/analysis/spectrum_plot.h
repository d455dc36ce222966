#pragma once

// The spectrum chart's model: which spectra it shows, its axes (amplitude on a logarithmic axis,
// frequency on a linear or logarithmic one), where a bin lands in the plot, what the mouse reads
// there, and the texts around the chart. The window's "Спектр" only paints what this says.
//
//   TSpectrumPlot plot;
//   plot.SetSpectra(SpectraOfRange(sources, first, last, period));
//   plot.SetScale(TFrequencyScale::Logarithmic);
//   plot.SetSize(plotWidth, plotHeight);
//   for (i ...) drawPolyline(plot.Polyline(i)), mark(plot.PeakPoint(i));
//   for (tick : plot.FrequencyTicks()) ...; for (tick : plot.AmplitudeTicks()) ...;
//   readout = plot.ReadoutAt(mouseX, ',');   // "f = 50,00 Гц; Ur = 1,000 В"
//
// Plot coordinates run from (0, 0) at the top left of the plot to (width, height).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/spectrum.h"
#include "core/common/channel_samples.h"

namespace velinta {

enum class TFrequencyScale : std::uint8_t { Linear, Logarithmic };

// The logarithmic amplitude axis spans at most this many decades below its top: float samples
// and the window's side lobes leave nothing readable beneath.
inline constexpr int kAmplitudeDecades = 7;
// Neighbouring labels of an axis keep at least this many pixels apart.
inline constexpr double kSpectrumLabelSpacingX = 80;
inline constexpr double kSpectrumLabelSpacingY = 18;

// One shown channel's samples over the record's time axis.
struct TSpectrumSource {
    int Channel = 0;   // 0-based
    std::string Name;  // as the record names it: "Ur [В]"
    TTimes Times;
    TSamples Values;
};

struct TChannelSpectrum {
    int Channel = 0;
    std::string Name;
    TSpectrum Spectrum;
};

// The spectra of the samples [first, last) of each source, in their order.
std::vector<TChannelSpectrum> SpectraOfRange(std::span<const TSpectrumSource> sources, std::size_t first,
                                             std::size_t last, double periodSeconds,
                                             std::size_t maxPoints = kSpectrumMaxPoints);

struct TPlotPoint {
    double X = 0;
    double Y = 0;
    bool operator==(const TPlotPoint &) const = default;
};

struct TAxisTick {
    double Value = 0;  // Hz or the channel's unit
    double Pos = 0;    // plot x (frequency) or y (amplitude)
    std::string Text;  // empty for a tick without a label
};

class TSpectrumPlot {
public:
    void SetSpectra(std::vector<TChannelSpectrum> spectra);
    void SetScale(TFrequencyScale scale);
    void SetSize(double width, double height);

    const std::vector<TChannelSpectrum> &Spectra() const { return FSpectra; }
    TFrequencyScale Scale() const { return FScale; }
    // Spectra without an error, which the chart draws.
    bool HasCurves() const;
    // The first error among the spectra when none can be drawn.
    std::optional<TSpectrumError> Error() const;
    // What the chart says instead of curves: the error, or that no channel with samples is shown.
    std::string EmptyText() const;

    // Axis ranges: frequency from 0 (the first bin on a logarithmic axis) to the highest half of
    // a rate; amplitude from the first decade at least twice the largest bin down to the decade
    // below the smallest, at most kAmplitudeDecades.
    double FrequencyMin() const { return FFMin; }
    double FrequencyMax() const { return FFMax; }
    double AmplitudeMin() const { return FAMin; }
    double AmplitudeMax() const { return FAMax; }

    // Plot coordinates of a frequency and an amplitude (0 and below: the bottom edge), and back.
    double X(double hz) const;
    double Y(double amplitude) const;
    double FrequencyAt(double x) const;

    // The line of spectrum i: per plot column its first, smallest, largest and last bin, so that a
    // million bins draw as a few thousand points and no peak is lost. Bin 0 stays off a
    // logarithmic axis; bins outside the frequency range are left out.
    std::vector<TPlotPoint> Polyline(std::size_t i) const;
    TPlotPoint PeakPoint(std::size_t i) const;

    std::vector<TAxisTick> FrequencyTicks(char decimalSeparator) const;
    std::vector<TAxisTick> AmplitudeTicks(char decimalSeparator) const;

    // "f = 50,00 Гц; Ur = 1,000 В; Us = 0,0100 В": each spectrum's bin nearest to column x.
    std::string ReadoutAt(double x, char decimalSeparator) const;
    // "50,00 Гц, 1,000 В": the peak of spectrum i.
    std::string PeakText(std::size_t i, char decimalSeparator) const;
    // "Ur: пик 50,00 Гц, 1,000 В; Us: пик ..." over the spectra without an error.
    std::string PeaksText(char decimalSeparator) const;
    // What the spectra were made of (the first one's; all share the range).
    std::string ResolutionText(char decimalSeparator) const;

private:
    void Layout();

    std::vector<TChannelSpectrum> FSpectra;
    TFrequencyScale FScale = TFrequencyScale::Linear;
    double FWidth = 0;
    double FHeight = 0;
    double FFMin = 0;
    double FFMax = 1;
    double FAMin = 1e-7;
    double FAMax = 1;
};

// A number with four significant digits: "1,000", "0,0001234", "12340"; below a ten-thousandth as
// "1,234·10⁻⁵".
std::string SignificantText(double value, char decimalSeparator);
// An amplitude in the channel's unit: "1,000 В".
std::string AmplitudeText(double value, std::string_view channelName, char decimalSeparator);
// A power of ten as an axis label: "0,001" ... "10000", beyond that "10⁻⁵", "10⁵".
std::string DecadeText(int exponent, char decimalSeparator);

// What the window and velinta-cli say instead of a spectrum.
std::string SpectrumErrorText(TSpectrumError error);
// A channel without any sample.
std::string SpectrumNoChannelText(int channel);

}  // namespace velinta
