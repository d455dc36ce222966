#include "core/viewer/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/common/date_time.h"
#include "core/common/delphi_format.h"
#include "core/viewer/nearest.h"

namespace velinta {

namespace {

constexpr int kDtDecimals = 3;
constexpr int kFrequencyDigits = 4;
constexpr int kFrequencyMaxDecimals = 9;

std::string FormatFixed(double value, int decimals, char decimalSeparator) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

std::string WithUnit(std::string text, std::string_view unit) {
    if (!unit.empty()) {
        text += ' ';
        text += unit;
    }
    return text;
}

// A sample's time of day to the millisecond, as cursors are set closer than a second; with its day
// ("dd.mm") when the two cursors stand on different days, as they do over a long recording.
std::string TimeText(double t, char decimalSeparator, bool withDay) {
    std::string pattern = withDay ? "dd.mm hh:nn:ss" : "hh:nn:ss";
    pattern += decimalSeparator;
    pattern += "zzz";
    return FormatDateTime(pattern, t);
}

// The samples that have both a time and a value.
std::span<const double> Timed(std::span<const double> da, std::span<const float> values) {
    return da.first(std::min(da.size(), values.size()));
}

}  // namespace

TMeasureCursors InitialCursors(double viewMin, double viewMax) {
    const double w = viewMax - viewMin;
    return {viewMin + w / 3, viewMin + 2 * w / 3};
}

TMeasureCursor HitMeasureCursor(double x, double ax, double bx, double grab) {
    const double da = std::fabs(x - ax);
    const double db = std::fabs(x - bx);
    if (da <= grab && da <= db) return TMeasureCursor::A;
    if (db <= grab) return TMeasureCursor::B;
    return TMeasureCursor::None;
}

std::optional<TMeasureReadout> MeasureReadout(std::span<const double> da, std::span<const float> values,
                                              const TMeasureCursors &cursors) {
    const std::span<const double> times = Timed(da, values);
    const std::int32_t a = FindClosestIndex(times, cursors.A);
    const std::int32_t b = FindClosestIndex(times, cursors.B);
    if (a < 0 || b < 0) return std::nullopt;
    TMeasureReadout r;
    r.IndexA = static_cast<std::size_t>(a);
    r.IndexB = static_cast<std::size_t>(b);
    r.TimeA = times[r.IndexA];
    r.TimeB = times[r.IndexB];
    r.ValueA = values[r.IndexA];
    r.ValueB = values[r.IndexB];
    r.Dt = (r.TimeB - r.TimeA) * kSecondsPerDay;
    r.DU = r.ValueB - r.ValueA;
    if (r.Dt != 0) r.Frequency = 1 / std::fabs(r.Dt);
    return r;
}

std::optional<TMeasureStats> MeasureStatistics(std::span<const double> da, std::span<const float> values,
                                               const TMeasureCursors &cursors) {
    const std::optional<TMeasureReadout> r = MeasureReadout(da, values, cursors);
    if (!r) return std::nullopt;
    const std::size_t first = std::min(r->IndexA, r->IndexB);
    const std::size_t last = std::max(r->IndexA, r->IndexB);
    TMeasureStats s;
    s.Min = s.Max = values[first];
    double sum = 0;
    double squares = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const double v = values[i];
        s.Min = std::min(s.Min, v);
        s.Max = std::max(s.Max, v);
        sum += v;
        squares += v * v;
    }
    s.Count = last - first + 1;
    s.Mean = sum / static_cast<double>(s.Count);
    s.Rms = std::sqrt(squares / static_cast<double>(s.Count));
    return s;
}

std::string ChannelUnit(std::string_view channelName) {
    const std::size_t open = channelName.rfind('[');
    if (open == std::string_view::npos) return {};
    const std::size_t close = channelName.find(']', open);
    if (close == std::string_view::npos) return {};
    return std::string(channelName.substr(open + 1, close - open - 1));
}

std::string FormatFrequency(double hz, char decimalSeparator) {
    int decimals = kFrequencyDigits - 1;
    if (hz > 0 && std::isfinite(hz)) {
        decimals = kFrequencyDigits - 1 - static_cast<int>(std::floor(std::log10(hz)));
        // 0.99999 rounds up to 1.0000 at the digits of its own decade: one digit too many.
        const double scale = std::pow(10.0, std::clamp(decimals, 0, kFrequencyMaxDecimals));
        if (std::round(hz * scale) / scale >= std::pow(10.0, kFrequencyDigits - decimals)) --decimals;
    }
    return FormatFixed(hz, std::clamp(decimals, 0, kFrequencyMaxDecimals), decimalSeparator);
}

std::string MeasureText(const TMeasureReadout &r, std::string_view unit, char decimalSeparator) {
    const bool withDay = OnDifferentDays(r.TimeA, r.TimeB);
    std::string text = "A: " + TimeText(r.TimeA, decimalSeparator, withDay) + " " +
                       WithUnit(FormatFixed2(r.ValueA, decimalSeparator), unit) +
                       "; B: " + TimeText(r.TimeB, decimalSeparator, withDay) + " " +
                       WithUnit(FormatFixed2(r.ValueB, decimalSeparator), unit) +
                       "; Δt = " + FormatFixed(r.Dt, kDtDecimals, decimalSeparator) +
                       " с; ΔU = " + WithUnit(FormatFixed2(r.DU, decimalSeparator), unit) + "; 1/Δt = ";
    text += r.Frequency ? FormatFrequency(*r.Frequency, decimalSeparator) + " Гц" : std::string("—");
    return text;
}

std::string MeasureStatisticsText(const TMeasureStats &s, std::string_view unit, char decimalSeparator) {
    return "Между A и B отсчетов: " + std::to_string(s.Count) +
           "; min: " + WithUnit(FormatFixed2(s.Min, decimalSeparator), unit) +
           "; max: " + WithUnit(FormatFixed2(s.Max, decimalSeparator), unit) +
           "; Ср: " + WithUnit(FormatFixed2(s.Mean, decimalSeparator), unit) +
           "; СКЗ: " + WithUnit(FormatFixed2(s.Rms, decimalSeparator), unit);
}

}  // namespace velinta
