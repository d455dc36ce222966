/*
 * Turns computed spectra into what the spectrum chart draws and says. SpectraOfRange computes one
 * spectrum per source over a shared sample range, and TSpectrumPlot holds those spectra together
 * with a frequency scale and a plot size. SetSpectra and SetScale re-run Layout, which derives
 * both axis ranges from the spectra; SetSize does not, because those ranges do not depend on the
 * size. X, Y and FrequencyAt map values to plot coordinates through these ranges and
 * FWidth/FHeight, so the size must be set before curves, ticks or readouts are asked for. The free
 * text helpers format numbers to four significant digits with a decimal separator the caller
 * chooses.
 */
#include "core/analysis/spectrum_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/viewer/axis_ticks.h"
#include "core/viewer/readout_text.h"

namespace velinta {

namespace {

// Digits shown by SignificantText: the decimals come out as 3 minus the value's decade exponent,
// so 0.5 (decade -1) gets 4 decimals and reads "0,5000".
constexpr int kSignificantDigits = 4;
// Below this a number reads as a power of ten: "1,234·10⁻⁵".
constexpr double kPlainFrom = 1e-4;
// Powers of ten from 10^-3 to 10^4 read as plain numbers on an axis.
constexpr int kPlainDecadeLow = -3;
constexpr int kPlainDecadeHigh = 4;
// Minor ticks (2 ... 9 times a power of ten) only where a decade is this tall or wide.
constexpr double kMinorTicksFromPixels = 60;
// The amplitude axis ends at least this far above the largest bin.
constexpr double kPeakHeadroom = 2;
// Below this many labelled decades a logarithmic frequency axis labels 2 and 5 times them too.
constexpr int kFewDecades = 3;

// Fixed-point text with `decimals` digits and `decimalSeparator` in place of the dot; "—" when
// to_chars cannot fit the text into 64 bytes.
std::string Fixed(double value, int decimals, char decimalSeparator) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return "—";
    std::string text(buf, res.ptr);
    // A negative value that rounds to zero loses its minus: -0.0001 at 2 decimals gives "-0.00",
    // which is cut to "0.00".
    if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) text = text.substr(text[0] == '-');
    for (char &c : text) {
        if (c == '.') c = decimalSeparator;
    }
    return text;
}

// Each decimal digit becomes its UTF-8 superscript glyph, with a superscript minus in front of a
// negative exponent: -5 gives "⁻⁵".
std::string Superscript(int exponent) {
    static const char *const kDigits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    std::string out = exponent < 0 ? "⁻" : "";
    for (char d : digits) out += kDigits[d - '0'];
    return out;
}

double Pow10(int e) { return std::pow(10.0, e); }

// The decimals that show `step` and its multiples exactly enough.
int DecimalsOfStep(double step) {
    if (!(step > 0)) return 0;
    return std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
}

}  // namespace

std::string SignificantText(double value, char decimalSeparator) {
    if (!std::isfinite(value)) return "—";
    if (value == 0) return "0";
    const double a = std::fabs(value);
    if (a < kPlainFrom) {
        int e = static_cast<int>(std::floor(std::log10(a)));
        double m = value / Pow10(e);
        // 9.9996 rounds to 10.000: one more power of ten instead.
        if (std::round(std::fabs(m) * 1000) >= 10000) {
            m /= 10;
            ++e;
        }
        // After the bump a value can cross into plain notation: 0.000099996 starts at e = -5 with
        // m = 9.9996, becomes e = -4, and is written with 4-1+4 = 7 decimals as "0,0001000".
        if (Pow10(e) >= kPlainFrom) return Fixed(value, kSignificantDigits - 1 - e, decimalSeparator);
        return Fixed(m, kSignificantDigits - 1, decimalSeparator) + "·10" + Superscript(e);
    }
    // Plain range: the decimals place the fourth significant digit, and a value of 1000 or more
    // gets 0 decimals, with no rounding of its integer digits.
    int decimals = kSignificantDigits - 1 - static_cast<int>(std::floor(std::log10(a)));
    decimals = std::max(decimals, 0);
    // 0.99999 rounds up to 1.0000 at its own decade's digits: one digit too many.
    const double scale = Pow10(decimals);
    if (decimals > 0 && std::round(a * scale) / scale >= Pow10(kSignificantDigits - decimals)) --decimals;
    return Fixed(value, decimals, decimalSeparator);
}

std::string AmplitudeText(double value, std::string_view channelName, char decimalSeparator) {
    std::string text = SignificantText(value, decimalSeparator);
    const std::string unit = ChannelUnit(channelName);
    // A channel whose name yields no unit gets a bare number.
    if (!unit.empty()) text += " " + unit;
    return text;
}

std::string DecadeText(int exponent, char decimalSeparator) {
    // Decades -3 to 4 are written out with just enough decimals: -2 gives "0,01" and 3 gives
    // "1000".
    if (exponent >= kPlainDecadeLow && exponent <= kPlainDecadeHigh) {
        return Fixed(Pow10(exponent), std::max(0, -exponent), decimalSeparator);
    }
    return "10" + Superscript(exponent);
}

std::string SpectrumErrorText(TSpectrumError error) {
    switch (error) {
    case TSpectrumError::None: return "";
    case TSpectrumError::NoSamples: return "В диапазоне нет отсчетов.";
    case TSpectrumError::TooFewSamples:
        return "В диапазоне меньше " + std::to_string(kSpectrumMinPoints) + " отсчетов: спектр не построить.";
    case TSpectrumError::NoPeriod: return "У записи нет шага по времени: все отсчеты в один момент.";
    case TSpectrumError::TimesNotAscending: return "Время отсчетов идет не по порядку: спектр не построить.";
    case TSpectrumError::NotFinite: return "Среди отсчетов есть нечисловые значения: спектр не построить.";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

// The channel is 0-based and is shown 1-based.
std::string SpectrumNoChannelText(int channel) { return "В канале " + std::to_string(channel + 1) + " нет отсчетов."; }

std::vector<TChannelSpectrum> SpectraOfRange(std::span<const TSpectrumSource> sources, std::size_t first,
                                             std::size_t last, double periodSeconds, std::size_t maxPoints) {
    std::vector<TChannelSpectrum> out;
    for (const TSpectrumSource &s : sources) {
        // Each source is clamped to the shorter of its times and values, and the range to that
        // length: with first 10 and last 100, a 50-sample source is analysed from 10 to 50, and a
        // first past its end gives an empty range.
        const std::size_t n = std::min(s.Times.size(), s.Values.size());
        const std::size_t to = std::min(last, n);
        const std::size_t from = std::min(first, to);
        // Zeros the record does not store are written out for the part analysed.
        TSampleVector zeros;
        // `values` may point into `zeros`, which is why the spectrum is computed within the same
        // iteration, while `zeros` still lives.
        const std::span<const float> values = SamplesArray(s.Values.subspan(from, to - from), zeros);
        out.push_back(
            {s.Channel, s.Name, ComputeSpectrum(s.Times.subspan(from, to - from), values, periodSeconds, maxPoints)});
    }
    return out;
}

void TSpectrumPlot::SetSpectra(std::vector<TChannelSpectrum> spectra) {
    FSpectra = std::move(spectra);
    Layout();
}

void TSpectrumPlot::SetScale(TFrequencyScale scale) {
    FScale = scale;
    Layout();
}

void TSpectrumPlot::SetSize(double width, double height) {
    // At least one pixel each way, so that the divisions by FWidth and FHeight in the mapping and
    // tick code never divide by zero.
    FWidth = std::max(width, 1.0);
    FHeight = std::max(height, 1.0);
}

bool TSpectrumPlot::HasCurves() const {
    return std::any_of(FSpectra.begin(), FSpectra.end(),
                       [](const TChannelSpectrum &c) { return c.Spectrum.Error == TSpectrumError::None; });
}

std::optional<TSpectrumError> TSpectrumPlot::Error() const {
    // Only when nothing can be drawn and there is at least one spectrum, and then only the first
    // one's error is reported.
    if (HasCurves() || FSpectra.empty()) return std::nullopt;
    return FSpectra.front().Spectrum.Error;
}

std::string TSpectrumPlot::EmptyText() const {
    if (HasCurves()) return "";
    const std::optional<TSpectrumError> error = Error();
    return error ? SpectrumErrorText(*error) : "Нет показанных каналов с отсчетами.";
}

// Collects over the drawable spectra the highest bin frequency, the finest bin spacing, and the
// largest and smallest positive amplitude above bin 0. With no drawable spectrum the ranges fall
// back to 0.1 to 1 Hz (logarithmic) or 0 to 1 Hz (linear), and to 1e-7 to 1 for amplitude.
void TSpectrumPlot::Layout() {
    double top = 0;
    double lowestBin = std::numeric_limits<double>::infinity();
    double largest = 0;
    double smallest = std::numeric_limits<double>::infinity();
    for (const TChannelSpectrum &c : FSpectra) {
        const TSpectrum &s = c.Spectrum;
        if (s.Error != TSpectrumError::None) continue;
        top = std::max(top, s.FrequencyOf(s.Amplitude.size() - 1));
        lowestBin = std::min(lowestBin, s.BinHz);
        // Bin 0 (0 Hz, the removed mean) takes no part in the amplitude range.
        for (std::size_t k = 1; k < s.Amplitude.size(); ++k) {
            const double a = s.Amplitude[k];
            largest = std::max(largest, a);
            // Zeros have no place on a logarithmic axis, so they do not set the bottom.
            if (a > 0) smallest = std::min(smallest, a);
        }
    }
    if (!(top > 0)) top = 1;
    if (FScale == TFrequencyScale::Linear) {
        FFMin = 0;
        FFMax = top;
    } else {
        FFMin = std::isfinite(lowestBin) ? lowestBin : top / 10;
        // Keeps the logarithmic range from collapsing to zero width when the highest bin does not
        // lie above the first one.
        FFMax = top > FFMin ? top : FFMin * 10;
    }
    // The first decade at least twice the largest bin, so that a peak stays clear of the top edge.
    const int eMax = largest > 0 ? static_cast<int>(std::ceil(std::log10(kPeakHeadroom * largest))) : 0;
    int eMin = std::isfinite(smallest) ? static_cast<int>(std::floor(std::log10(smallest))) : eMax - kAmplitudeDecades;
    // Example: largest 1.0 gives ceil(log10 2) = 1, so FAMax is 10; smallest 3e-5 gives floor
    // -4.52 = -5, inside [10-7, 10-1] = [-6, 0], so FAMin is 1e-5. A smallest of 1e-12 would be
    // clamped to 1e-6. There is always at least one decade.
    eMin = std::clamp(eMin, eMax - kAmplitudeDecades, eMax - 1);
    FAMax = Pow10(eMax);
    FAMin = Pow10(eMin);
}

double TSpectrumPlot::X(double hz) const {
    if (FScale == TFrequencyScale::Linear) return (hz - FFMin) / (FFMax - FFMin) * FWidth;
    // A frequency at or below 0 has no logarithm and goes to the left edge.
    if (!(hz > 0)) return 0;
    return (std::log10(hz) - std::log10(FFMin)) / (std::log10(FFMax) - std::log10(FFMin)) * FWidth;
}

double TSpectrumPlot::Y(double amplitude) const {
    // Also catches NaN. Example with FAMax 10 and FAMin 1e-5: 0.1 lies 2 of 6 decades down, at a
    // third of the height.
    if (!(amplitude > FAMin)) return FHeight;
    return (std::log10(FAMax) - std::log10(amplitude)) / (std::log10(FAMax) - std::log10(FAMin)) * FHeight;
}

double TSpectrumPlot::FrequencyAt(double x) const {
    const double share = std::clamp(x / FWidth, 0.0, 1.0);
    if (FScale == TFrequencyScale::Linear) return FFMin + share * (FFMax - FFMin);
    // The inverse of X on a logarithmic axis: from 1 to 1000 Hz, the middle (share 0.5) is 31.6
    // Hz.
    return FFMin * std::pow(FFMax / FFMin, share);
}

std::vector<TPlotPoint> TSpectrumPlot::Polyline(std::size_t i) const {
    std::vector<TPlotPoint> out;
    if (i >= FSpectra.size()) return out;
    const TSpectrum &s = FSpectra[i].Spectrum;
    if (s.Error != TSpectrumError::None) return out;
    // Bins beyond the axis by less than a rounding count as on it.
    const double slack = s.BinHz * 1e-6;
    struct TColumn {
        double Index = -1;
        TPlotPoint First, Last;
        double Low = 0, High = 0;  // plot y of the smallest and the largest amplitude
        int Count = 0;
    } col;
    // A column with one bin gives one point; one with more gives its first bin, its lowest and
    // highest plot y at the column's centre, and its last bin, so 1000 bins in one column become 4
    // points.
    const auto flush = [&] {
        if (col.Count == 0) return;
        out.push_back(col.First);
        if (col.Count > 1) {
            const double x = col.Index + 0.5;
            out.push_back({x, col.Low});
            out.push_back({x, col.High});
            out.push_back(col.Last);
        }
    };
    // Bin 0 sits at 0 Hz, which has no place on a logarithmic axis.
    const std::size_t k0 = FScale == TFrequencyScale::Logarithmic ? 1 : 0;
    for (std::size_t k = k0; k < s.Amplitude.size(); ++k) {
        const double f = s.FrequencyOf(k);
        if (f < FFMin - slack || f > FFMax + slack) continue;
        const TPlotPoint p{X(f), Y(s.Amplitude[k])};
        // The last bin sits on the right edge, in the last column.
        const double column = std::floor(std::min(p.X, FWidth - 0.5));
        if (column != col.Index) {
            flush();
            // Count starts at 0 and is raised below, together with the other bins of the column.
            col = TColumn{column, p, p, p.Y, p.Y, 0};
        }
        // Plot y grows downwards, so the largest y belongs to the smallest amplitude.
        col.Low = std::max(col.Low, p.Y);
        col.High = std::min(col.High, p.Y);
        col.Last = p;
        ++col.Count;
    }
    flush();
    return out;
}

TPlotPoint TSpectrumPlot::PeakPoint(std::size_t i) const {
    const TSpectrum &s = FSpectra.at(i).Spectrum;
    // at() throws for a bad index. The peak is refined between bins, so the point can lie between
    // or above the curve's bin points.
    return {X(s.PeakHz), Y(s.PeakAmplitude)};
}

std::vector<TAxisTick> TSpectrumPlot::FrequencyTicks(char decimalSeparator) const {
    std::vector<TAxisTick> ticks;
    if (FScale == TFrequencyScale::Linear) {
        const double span = FFMax - FFMin;
        // Asks for a step of a hundredth of the span's decade: a span of 500 Hz (decade 2) asks
        // for 1 Hz.
        const double desired = Pow10(static_cast<int>(std::floor(std::log10(span))) - 2);
        const std::vector<double> labels = ValueAxisLabels(FFMin, FFMax, desired, FWidth, kSpectrumLabelSpacingX);
        // The decimals follow the spacing of the labels, or the whole span when there is a single
        // label.
        const int decimals = DecimalsOfStep(labels.size() > 1 ? labels[1] - labels[0] : span);
        for (double v : labels) ticks.push_back({v, X(v), v == 0 ? "0" : Fixed(v, decimals, decimalSeparator)});
        return ticks;
    }
    const int e0 = static_cast<int>(std::floor(std::log10(FFMin)));
    const int e1 = static_cast<int>(std::ceil(std::log10(FFMax)));
    const double decadeWidth = FWidth / (std::log10(FFMax) - std::log10(FFMin));
    int labelled = 0;
    // Counts the powers of ten inside the range: from 10 to 500 Hz that is 10 and 100, two, fewer
    // than kFewDecades, so 20, 50, 200 and 500 get labels too.
    for (int e = e0; e <= e1; ++e) labelled += Pow10(e) >= FFMin && Pow10(e) <= FFMax ? 1 : 0;
    const bool labelTwoFive = labelled < kFewDecades;
    const bool minor = decadeWidth >= kMinorTicksFromPixels;
    double lastLabel = -std::numeric_limits<double>::infinity();
    for (int e = e0; e <= e1; ++e) {
        for (int m = 1; m <= 9; ++m) {
            const double v = m * Pow10(e);
            // The relative tolerance keeps a tick that lies on FFMin or FFMax but is computed a
            // rounding away from it.
            if (v < FFMin * (1 - 1e-9) || v > FFMax * (1 + 1e-9)) continue;
            const double x = X(v);
            const bool wantLabel = m == 1 || (labelTwoFive && (m == 2 || m == 5));
            if (wantLabel && x - lastLabel >= kSpectrumLabelSpacingX) {
                ticks.push_back(
                    {v, x, m == 1 ? DecadeText(e, decimalSeparator) : SignificantText(v, decimalSeparator)});
                lastLabel = x;
            } else if (minor || m == 1) {
                ticks.push_back({v, x, ""});
            }
        }
    }
    return ticks;
}

std::vector<TAxisTick> TSpectrumPlot::AmplitudeTicks(char decimalSeparator) const {
    std::vector<TAxisTick> ticks;
    // FAMin and FAMax are exact powers of ten from Layout; lround removes the logarithm's
    // rounding.
    const int eMin = static_cast<int>(std::lround(std::log10(FAMin)));
    const int eMax = static_cast<int>(std::lround(std::log10(FAMax)));
    const double decadeHeight = FHeight / std::max(eMax - eMin, 1);
    // Every decade has a line; labels on every one, or every second, third ... as room allows.
    const int every = std::max(1, static_cast<int>(std::ceil(kSpectrumLabelSpacingY / decadeHeight)));
    for (int e = eMax; e >= eMin; --e) {
        const double v = Pow10(e);
        ticks.push_back({v, Y(v), (eMax - e) % every == 0 ? DecadeText(e, decimalSeparator) : ""});
        if (e > eMin && decadeHeight >= kMinorTicksFromPixels) {
            // Minor ticks at 9 down to 2 times the decade below, which keeps the ticks in top-down
            // order.
            for (int m = 9; m >= 2; --m) ticks.push_back({m * Pow10(e - 1), Y(m * Pow10(e - 1)), ""});
        }
    }
    return ticks;
}

std::string TSpectrumPlot::ReadoutAt(double x, char decimalSeparator) const {
    std::string text;
    const double hz = FrequencyAt(x);
    for (const TChannelSpectrum &c : FSpectra) {
        const TSpectrum &s = c.Spectrum;
        if (s.Error != TSpectrumError::None) continue;
        const std::size_t k0 = FScale == TFrequencyScale::Logarithmic ? 1 : 0;
        // Each spectrum uses its own bin spacing: with BinHz 0.5, 50.2 Hz rounds to bin 100, at 50
        // Hz. The frequency shown is the first drawable spectrum's bin; the text is empty when
        // none can be drawn.
        const double nearest = std::round(hz / s.BinHz);
        const std::size_t k = std::clamp(static_cast<std::size_t>(std::max(nearest, 0.0)), k0, s.Amplitude.size() - 1);
        if (text.empty()) text = "f = " + SignificantText(s.FrequencyOf(k), decimalSeparator) + " Гц";
        text += "; " + ChannelShortName(c.Name) + " = " + AmplitudeText(s.Amplitude[k], c.Name, decimalSeparator);
    }
    return text;
}

std::string TSpectrumPlot::PeakText(std::size_t i, char decimalSeparator) const {
    const TChannelSpectrum &c = FSpectra.at(i);
    return SignificantText(c.Spectrum.PeakHz, decimalSeparator) + " Гц, " +
           AmplitudeText(c.Spectrum.PeakAmplitude, c.Name, decimalSeparator);
}

std::string TSpectrumPlot::PeaksText(char decimalSeparator) const {
    std::string text;
    for (const TChannelSpectrum &c : FSpectra) {
        const TSpectrum &s = c.Spectrum;
        if (s.Error != TSpectrumError::None) continue;
        if (!text.empty()) text += "; ";
        text += ChannelShortName(c.Name) + ": пик " +
                PeakText(static_cast<std::size_t>(&c - FSpectra.data()), decimalSeparator);
    }
    return text;
}

std::string TSpectrumPlot::ResolutionText(char decimalSeparator) const {
    const auto drawn = std::find_if(FSpectra.begin(), FSpectra.end(),
                                    [](const TChannelSpectrum &c) { return c.Spectrum.Error == TSpectrumError::None; });
    // Only the first drawable spectrum is described; with none the text is empty.
    if (drawn == FSpectra.end()) return "";
    const TSpectrum &s = drawn->Spectrum;
    std::string text = "Отсчетов: " + std::to_string(s.RangeSamples) + ", точек: " + std::to_string(s.Points);
    // The count of samples averaged into each point is shown only when the samples were in fact
    // averaged.
    if (s.Averaged > 1) text += " (средние по " + std::to_string(s.Averaged) + ")";
    text += "; дискретизация " + SignificantText(s.SampleRateHz, decimalSeparator) + " Гц, шаг по частоте " +
            SignificantText(s.BinHz, decimalSeparator) + " Гц";
    if (s.Resampled) {
        text += "; пропуски и скачки времени заполнены линейной интерполяцией с шагом " +
                SignificantText(s.PeriodSeconds, decimalSeparator) + " с";
    }
    return text;
}

}  // namespace velinta
