/*
 * Turns the two measuring cursors into read-outs. MeasureReadout finds the timed sample of one
 * channel nearest to each cursor, and everything else builds on it. MeasureStatistics repeats the
 * read-out and then walks the samples between the two indices it found. MeasureText and
 * MeasureStatisticsText join the per-channel results into ranked parts, and the rank decides which
 * parts a short line drops first. Times are TDateTime days, and Dt is turned into seconds with
 * kSecondsPerDay.
 */
#include "core/viewer/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/common/date_time.h"
#include "core/common/delphi_format.h"
#include "core/viewer/nearest.h"

namespace velinta {

namespace {

constexpr int kDtDecimals = 3;
constexpr int kFrequencyDigits = 4;
constexpr int kFrequencyMaxDecimals = 9;

// Formats with a fixed count of decimals, then replaces each '.' that snprintf wrote with the
// caller's separator.
std::string FormatFixed(double value, int decimals, char decimalSeparator) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

// The samples that have both a time and a value.
TTimes Timed(TTimes da, TSamples values) { return da.first(std::min(da.size(), values.size())); }

}  // namespace

// A view of 0..3 gives cursors at 1 and 2; a view with no width puts both cursors at viewMin.
TMeasureCursors InitialCursors(double viewMin, double viewMax) {
    const double w = viewMax - viewMin;
    return {viewMin + w / 3, viewMin + 2 * w / 3};
}

// A takes ties because its test runs first and accepts da <= db. B is tested only once A is
// rejected: x=10, ax=7, bx=12, grab=4 gives da=3 and db=2, so A loses to the nearer B.
TMeasureCursor HitMeasureCursor(double x, double ax, double bx, double grab) {
    const double da = std::fabs(x - ax);
    const double db = std::fabs(x - bx);
    if (da <= grab && da <= db) return TMeasureCursor::A;
    if (db <= grab) return TMeasureCursor::B;
    return TMeasureCursor::None;
}

// Times are cut to the length of the values, so an index found in them also addresses the values.
// A negative index from FindClosestIndex means no sample and gives nothing. Dt keeps its sign when
// B lies before A, and Frequency uses |Dt|, so Dt = -0.5 s gives 2 Hz.
std::optional<TMeasureReadout> MeasureReadout(TTimes da, TSamples values, const TMeasureCursors &cursors) {
    const TTimes times = Timed(da, values);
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

// The two indices are ordered first, so swapped cursors give the same range, with both ends
// included. Min and Max start from the first sample, and the sums run in double. The values 1 and
// -1 give Count 2, Mean 0 and Rms 1.
std::optional<TMeasureStats> MeasureStatistics(TTimes da, TSamples values, const TMeasureCursors &cursors) {
    const std::optional<TMeasureReadout> r = MeasureReadout(da, values, cursors);
    if (!r) return std::nullopt;
    const std::size_t first = std::min(r->IndexA, r->IndexB);
    const std::size_t last = std::max(r->IndexA, r->IndexB);
    TMeasureStats s;
    s.Min = s.Max = values[first];
    double sum = 0;
    double squares = 0;
    values.Visit([&](auto samples) {
        for (std::size_t i = first; i <= last; ++i) {
            const double v = samples[i];
            s.Min = std::min(s.Min, v);
            s.Max = std::max(s.Max, v);
            sum += v;
            squares += v * v;
        }
    });
    s.Count = last - first + 1;
    s.Mean = sum / static_cast<double>(s.Count);
    s.Rms = std::sqrt(squares / static_cast<double>(s.Count));
    return s;
}

// Decimals are 3 - floor(log10 hz): 2 gives 3, 1000 gives 0, and 0.000138889 gives 7, so it prints
// "0,0001389". Zero, negative or non-finite input keeps 3 decimals. The result is clamped to 0..9.
std::string FormatFrequency(double hz, char decimalSeparator) {
    int decimals = kFrequencyDigits - 1;
    if (hz > 0 && std::isfinite(hz)) {
        decimals = kFrequencyDigits - 1 - static_cast<int>(std::floor(std::log10(hz)));
        // 0.99999 rounds up to 1.0000 at the digits of its own decade: one digit too many.
        const double scale = std::pow(10.0, std::clamp(decimals, 0, kFrequencyMaxDecimals));
        // For 0.99999 the decimals start at 4, which rounds it to 1.0000, and that is at least
        // 10^(4-4) = 1; dropping to 3 decimals prints "1,000".
        if (std::round(hz * scale) / scale >= std::pow(10.0, kFrequencyDigits - decimals)) --decimals;
    }
    return FormatFixed(hz, std::clamp(decimals, 0, kFrequencyMaxDecimals), decimalSeparator);
}

namespace {

// The channels that have samples, with their read-outs.
struct TMeasured {
    // Points into the caller's span of channels, so it is valid only while that span is.
    const TReadoutChannel *Channel;
    TMeasureReadout Readout;
};

// Channels without samples are skipped, and the others keep their order.
std::vector<TMeasured> ReadOut(std::span<const TReadoutChannel> channels, const TMeasureCursors &cursors) {
    std::vector<TMeasured> out;
    for (const TReadoutChannel &c : channels) {
        if (auto r = MeasureReadout(c.XValues, c.YValues, cursors)) out.push_back({&c, *r});
    }
    return out;
}

// "Ur = 1,23 В, Us = 0,50 В" with `prefix` before each name.
template <class Value>
std::string ChannelValues(const std::vector<TMeasured> &m, std::string_view prefix, Value value, char sep) {
    std::string out;
    for (const TMeasured &x : m) {
        // The separator goes only between entries, never before the first one.
        if (!out.empty()) out += ", ";
        out += std::string(prefix) + ChannelShortName(x.Channel->Name) + " = " +
               ChannelValueText(value(x.Readout), x.Channel->Name, sep);
    }
    return out;
}

// Least important last: these ranks are the order in which a short line drops them.
enum TMeasureRank { kRankA, kRankB, kRankDt, kRankDU, kRankFrequency };

}  // namespace

// Times, Δt and 1/Δt come from the first channel that has samples; ΔU is given for each channel.
// Parts are pushed in rank order.
std::optional<TReadoutText> MeasureText(std::span<const TReadoutChannel> channels, const TMeasureCursors &cursors,
                                        const TTimeBase &base, char decimalSeparator) {
    const std::vector<TMeasured> m = ReadOut(channels, cursors);
    if (m.empty()) return std::nullopt;
    const TMeasureReadout &r = m.front().Readout;
    // The date is shown only for wall-clock times, and only when A and B fall on different days.
    const bool withDay = !base.Elapsed && OnDifferentDays(r.TimeA, r.TimeB);
    const char sep = decimalSeparator;
    TReadoutText text;
    text.Parts.push_back({"A: " + ReadoutTimeText(r.TimeA, base, sep, withDay) + " " +
                              ChannelValues(
                                  m, "", [](const TMeasureReadout &x) { return x.ValueA; }, sep),
                          kRankA});
    text.Parts.push_back({"B: " + ReadoutTimeText(r.TimeB, base, sep, withDay) + " " +
                              ChannelValues(
                                  m, "", [](const TMeasureReadout &x) { return x.ValueB; }, sep),
                          kRankB});
    // Δt gets three decimals only when the time base shows milliseconds; otherwise it shows whole
    // seconds.
    std::string dt = "Δt = " + FormatFixed(r.Dt, base.Milliseconds ? kDtDecimals : 0, sep) + " с";
    if (const std::string days = DaysText(r.Dt); !days.empty()) dt += " (" + days + ")";
    text.Parts.push_back({dt, kRankDt});
    text.Parts.push_back({ChannelValues(
                              m, "Δ", [](const TMeasureReadout &x) { return x.DU; }, sep),
                          kRankDU});
    // A dash stands in when both cursors fell on one sample and there is no frequency.
    text.Parts.push_back(
        {"1/Δt = " + (r.Frequency ? FormatFrequency(*r.Frequency, sep) + " Гц" : std::string("—")), kRankFrequency});
    return text;
}

// The count heading comes from the first channel with samples and takes rank 0. Each channel's
// rank is the part index it gets, so later channels rank higher and are dropped first.
std::optional<TReadoutText> MeasureStatisticsText(std::span<const TReadoutChannel> channels,
                                                  const TMeasureCursors &cursors, char decimalSeparator) {
    TReadoutText text;
    for (const TReadoutChannel &c : channels) {
        const std::optional<TMeasureStats> s = MeasureStatistics(c.XValues, c.YValues, cursors);
        if (!s) continue;
        if (text.Parts.empty()) text.Parts.push_back({"Между A и B отсчетов: " + std::to_string(s->Count), 0});
        const auto value = [&](double v) { return ChannelValueText(v, c.Name, decimalSeparator); };
        text.Parts.push_back({ChannelShortName(c.Name) + ": min " + value(s->Min) + ", max " + value(s->Max) + ", Ср " +
                                  value(s->Mean) + ", СКЗ " + value(s->Rms),
                              static_cast<int>(text.Parts.size())});
    }
    if (text.Parts.empty()) return std::nullopt;
    return text;
}

}  // namespace velinta
