#include "core/viewer/axis_ticks.h"

#include <array>
#include <cmath>
#include <charconv>
#include <system_error>

namespace velinta {

namespace {

// Far more labels than any axis can show: a bound for degenerate input.
constexpr std::size_t kMaxLabels = 10000;

// Next step of the 1-2-5 ladder above `step`.
double NextStep(double step) {
    const double decade = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / decade;
    if (mantissa < 1.5) return 2 * decade;
    if (mantissa < 3.5) return 5 * decade;
    return 10 * decade;
}

std::vector<double> Multiples(double min, double max, double step) {
    std::vector<double> out;
    if (!(step > 0) || !(max >= min) || !std::isfinite(min) || !std::isfinite(max)) return out;
    // A tolerance so that rounding does not drop a label that sits on an end.
    const double eps = step * 1e-9;
    const double first = std::ceil((min - eps) / step);
    const double last = std::floor((max + eps) / step);
    if (last - first + 1 > static_cast<double>(kMaxLabels)) return out;
    for (double k = first; k <= last; k += 1) out.push_back(k * step);
    return out;
}

}  // namespace

std::vector<double> ValueAxisLabels(double min, double max, double desiredIncrement, double lengthPx,
                                    double minSpacingPx) {
    const double range = max - min;
    if (!(range > 0) || !std::isfinite(range) || !(lengthPx > 0)) return {};
    double step = desiredIncrement > 0 ? desiredIncrement : range / 10;
    while (step / range * lengthPx < minSpacingPx && step < range * 1e6) step = NextStep(step);
    return Multiples(min, max, step);
}

std::vector<double> MinorTicks(const std::vector<double> &labels, double min, double max, int count) {
    std::vector<double> out;
    if (labels.empty() || count <= 0) return out;
    double step = 0;
    if (labels.size() >= 2) step = labels[1] - labels[0];
    if (!(step > 0)) return out;
    const double sub = step / (count + 1);
    const double eps = step * 1e-9;
    for (double base = labels.front() - step; base <= labels.back() + eps; base += step) {
        for (int i = 1; i <= count; ++i) {
            const double v = base + i * sub;
            if (v >= min - eps && v <= max + eps) out.push_back(v);
        }
    }
    return out;
}

std::string FormatAxisValue(double value, const std::string &decimalSeparator, const std::string &groupSeparator) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    const double rounded = std::round(value * 1000.0) / 1000.0;
    if (rounded == 0) return "0";
    // to_chars, not printf: the GUI runs under the user's C locale, whose
    // decimal comma would pass for part of the integer digits below.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(rounded), std::chars_format::fixed, 3);
    if (res.ec != std::errc()) return "";
    std::string digits(buf, res.ptr);
    const std::size_t dot = digits.find('.');
    std::string intPart = digits.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : digits.substr(dot + 1);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();

    std::string grouped;
    const std::size_t n = intPart.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) grouped += groupSeparator;
        grouped += intPart[i];
    }
    std::string out = rounded < 0 ? "-" : "";
    out += grouped;
    if (!frac.empty()) out += decimalSeparator + frac;
    return out;
}

double TimeAxisIncrement(double min, double max, double lengthPx, double labelWidthPx) {
    const double range = max - min;
    if (!(range > 0) || !std::isfinite(range) || !(lengthPx > 0)) return 0;
    constexpr double kSecond = 1.0 / 86400.0;
    static constexpr std::array<double, 22> kSteps = {
        1,     2,     5,     10,    15,     30,     60,     120,    300,     600,      900,
        1800,  3600,  7200,  10800, 14400,  21600,  43200,  86400,  172800,  604800,   2592000};
    const double pxPerDay = lengthPx / range;
    for (double s : kSteps) {
        const double step = s * kSecond;
        if (step * pxPerDay >= labelWidthPx) return step;
    }
    // Beyond a month: keep doubling.
    double step = kSteps.back() * kSecond;
    while (step * pxPerDay < labelWidthPx) step *= 2;
    return step;
}

std::vector<double> TimeAxisLabels(double min, double max, double increment) {
    return Multiples(min, max, increment);
}

}  // namespace velinta
