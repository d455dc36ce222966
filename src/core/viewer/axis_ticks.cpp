#include "core/viewer/axis_ticks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/common/date_time.h"
#include "core/viewer/time_text.h"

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

namespace {

constexpr std::int64_t kMsPerSecond = 1000;
constexpr std::int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr std::int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr std::int64_t kMsPerDay = 24 * kMsPerHour;

// The round steps of a time axis up to two weeks; whole months follow.
// A table reads better in its columns.
// clang-format off
constexpr std::array<std::int64_t, 30> kFixedSteps = {
    1,                 2,                 5,                  10,                 20,
    50,                100,               200,                500,                kMsPerSecond,
    2 * kMsPerSecond,  5 * kMsPerSecond,  10 * kMsPerSecond,  15 * kMsPerSecond,  30 * kMsPerSecond,
    kMsPerMinute,      2 * kMsPerMinute,  5 * kMsPerMinute,   10 * kMsPerMinute,  15 * kMsPerMinute,
    30 * kMsPerMinute, kMsPerHour,        2 * kMsPerHour,     3 * kMsPerHour,     6 * kMsPerHour,
    12 * kMsPerHour,   kMsPerDay,         2 * kMsPerDay,      7 * kMsPerDay,      14 * kMsPerDay};
// clang-format on
// Months, and then years along 2, 5, 10, 20, 50 ...
constexpr std::array<std::int64_t, 5> kMonthSteps = {1, 2, 3, 6, 12};
constexpr std::array<std::int64_t, 3> kYearMantissas = {2, 5, 10};
constexpr std::int64_t kLastYear = 9999;
// Elapsed time has no months: days along 20, 50, 100, 200 ... follow the fortnight.
constexpr std::array<std::int64_t, 3> kElapsedDayMantissas = {2, 5, 10};
// The first step of each form: "ss,mmm" from 1 ms, "hh:nn:ss" from 1 s, "dd.mm hh:nn" from 1 min.
constexpr std::size_t kFirstMillisecondStep = 0;
constexpr std::size_t kFirstClockStep = 9;
constexpr std::size_t kFirstDatedStep = 15;

// Views shorter than this get fractions of a second.
constexpr double kMillisecondViewMs = 2 * kMsPerSecond;
// Weeks begin on Mondays: day 2 of the TDateTime count is Monday, 1 January 1900.
constexpr std::int64_t kMondayMs = 2 * kMsPerDay;
constexpr std::int64_t kMsPerWeek = 7 * kMsPerDay;
constexpr double kLongestMonthDays = 31;
// The calendar's ends, 1.1.0001 and the day after 31.12.9999, in TDateTime days.
constexpr double kFirstCalendarDay = -693593;
constexpr double kLastCalendarDay = 2958466;
// A view end within this of a tick still shows it: days times ms per day
// carries a rounding error of a few microseconds far from 1899.
constexpr double kEndToleranceMs = 0.01;
// Labels of one form differ in width only by their digits; a step whose
// first label alone needs more room than this share of it cannot fit.
constexpr double kFirstLabelShare = 0.8;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A step: a fixed length, or whole calendar months counted from the 1st.
struct TStep {
    std::int64_t Ms = 0;
    std::int64_t Months = 0;
};

TStep StepAt(std::size_t rung, bool elapsed) {
    if (rung < kFixedSteps.size()) return {kFixedSteps[rung], 0};
    rung -= kFixedSteps.size();
    if (elapsed) {
        std::int64_t days = 10 * kElapsedDayMantissas[rung % kElapsedDayMantissas.size()];
        // Past any span a view can have: the ladder ends there.
        for (std::size_t d = 0; d < rung / kElapsedDayMantissas.size() && days <= 10 * (kLastYear + 1) * 366; ++d) {
            days *= 10;
        }
        return {days * kMsPerDay, 0};
    }
    if (rung < kMonthSteps.size()) return {0, kMonthSteps[rung]};
    rung -= kMonthSteps.size();
    std::int64_t years = kYearMantissas[rung % kYearMantissas.size()];
    for (std::size_t d = 0; d < rung / kYearMantissas.size() && years <= kLastYear; ++d) years *= 10;
    return {0, 12 * std::min(years, kLastYear + 1)};
}

// The whole milliseconds and the view they may fall in.
struct TTickRange {
    double Min = 0;  // days
    double Max = 0;
    std::int64_t FirstMs = 0;
    std::int64_t LastMs = 0;
    double WidthPx = 0;
    double SpanMs = 0;
    // Elapsed: milliseconds since the first sample, at Origin days.
    bool Elapsed = false;
    double Origin = 0;
};

// The ticks of `step` in the range into `out`; false when they would be more than maxTicks.
bool StepTicks(const TTickRange &range, TStep step, std::size_t maxTicks, std::vector<std::int64_t> &out) {
    out.clear();
    if (step.Ms > 0) {
        // Sub-day steps divide the day, so multiples from the count's start fall on whole
        // seconds, minutes and hours; weeks are counted from a Monday.
        const std::int64_t origin = step.Ms % kMsPerWeek == 0 && !range.Elapsed ? kMondayMs : 0;
        const std::int64_t first = origin + FloorDiv(range.FirstMs - origin + step.Ms - 1, step.Ms) * step.Ms;
        if (first > range.LastMs) return true;
        const std::int64_t count = (range.LastMs - first) / step.Ms + 1;
        if (count > static_cast<std::int64_t>(maxTicks)) return false;
        for (std::int64_t k = 0; k < count; ++k) out.push_back(first + k * step.Ms);
        return true;
    }
    const DateTimeParts start = DecodeDateTime(static_cast<double>(FloorDiv(range.FirstMs, kMsPerDay)));
    std::int64_t month = FloorDiv(start.year * 12 + start.month - 1 + step.Months - 1, step.Months) * step.Months;
    for (; month / 12 <= kLastYear; month += step.Months) {
        const std::int64_t day =
            static_cast<std::int64_t>(EncodeDate(static_cast<int>(month / 12), static_cast<int>(month % 12) + 1, 1));
        const std::int64_t ms = day * kMsPerDay;
        if (ms > range.LastMs) break;
        if (ms < range.FirstMs) continue;
        if (out.size() == maxTicks) return false;
        out.push_back(ms);
    }
    return true;
}

void AppendPadded(std::string &out, std::int64_t value, int digits) {
    const std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits) out.append(static_cast<std::size_t>(digits) - text.size(), '0');
    out += text;
}

// The label of a tick `ms` milliseconds after 30.12.1899 00:00. Times before
// that day run forward like any other, unlike the TDateTime fraction.
std::string TimeLabel(TTimeLabelForm form, std::int64_t ms, std::string_view decimalSeparator) {
    if (form == TTimeLabelForm::Elapsed || form == TTimeLabelForm::ElapsedDays) {
        // A view may begin before the first sample: those times count back from it.
        const bool days = form == TTimeLabelForm::ElapsedDays;
        return ElapsedText(ms, days, !days);
    }
    const std::int64_t day = FloorDiv(ms, kMsPerDay);
    const std::int64_t ofDay = ms - day * kMsPerDay;
    std::string out;
    switch (form) {
    case TTimeLabelForm::Milliseconds:
        AppendPadded(out, ofDay / kMsPerSecond % 60, 2);
        out += decimalSeparator;
        AppendPadded(out, ofDay % kMsPerSecond, 3);
        break;
    case TTimeLabelForm::Clock:
        AppendPadded(out, ofDay / kMsPerHour, 2);
        out += ':';
        AppendPadded(out, ofDay / kMsPerMinute % 60, 2);
        out += ':';
        AppendPadded(out, ofDay / kMsPerSecond % 60, 2);
        break;
    case TTimeLabelForm::Elapsed:
    case TTimeLabelForm::ElapsedDays: break;
    case TTimeLabelForm::Dated: {
        const DateTimeParts date = DecodeDateTime(static_cast<double>(day));
        AppendPadded(out, date.day, 2);
        out += '.';
        AppendPadded(out, date.month, 2);
        out += ' ';
        AppendPadded(out, ofDay / kMsPerHour, 2);
        out += ':';
        AppendPadded(out, ofDay / kMsPerMinute % 60, 2);
        break;
    }
    }
    return out;
}

// The finest step from `rung` up whose labels in `form` keep their distance.
TTimeTicks ChooseTicks(const TTickRange &range, TTimeLabelForm form, std::size_t rung, const TTextWidth &textWidth,
                       double minGapPx, std::string_view decimalSeparator) {
    // Ticks closer than a pixel cannot carry labels.
    const auto maxTicks = static_cast<std::size_t>(range.WidthPx) + 1;
    const double pxPerMs = range.WidthPx / range.SpanMs;
    std::vector<std::int64_t> ms;
    std::vector<double> widths;
    for (;; ++rung) {
        const TStep step = StepAt(rung, range.Elapsed);
        if (!StepTicks(range, step, maxTicks, ms)) continue;
        if (ms.size() >= 2) {
            // Cheap refusals before measuring every label: even the longest spacing is too short.
            const double longest =
                (step.Ms > 0 ? static_cast<double>(step.Ms)
                             : static_cast<double>(step.Months) * kLongestMonthDays * static_cast<double>(kMsPerDay)) *
                pxPerMs;
            if (longest < std::max(1.0, minGapPx)) continue;
            if (longest < kFirstLabelShare * textWidth(TimeLabel(form, ms.front(), decimalSeparator)) + minGapPx) {
                continue;
            }
        }
        TTimeTicks axis;
        axis.Form = form;
        if (!ms.empty()) {
            axis.StepMs = step.Ms;
            axis.StepMonths = static_cast<int>(step.Months);
        }
        widths.clear();
        bool fits = true;
        for (std::size_t k = 0; k < ms.size() && fits; ++k) {
            const double t =
                std::clamp(static_cast<double>(ms[k]) / static_cast<double>(kMsPerDay), range.Min, range.Max);
            axis.Ticks.push_back({t + range.Origin, TimeLabel(form, ms[k], decimalSeparator)});
            widths.push_back(textWidth(axis.Ticks.back().Text));
            if (k > 0) {
                const double spacing = static_cast<double>(ms[k] - ms[k - 1]) * pxPerMs;
                fits = spacing >= (widths[k - 1] + widths[k]) / 2 + minGapPx;
            }
        }
        if (fits) return axis;
    }
}

bool LabelsOnDifferentDays(const TTimeTicks &axis) {
    return axis.Ticks.size() >= 2 && OnDifferentDays(axis.Ticks.front().Time, axis.Ticks.back().Time);
}

}  // namespace

TTimeTicks TimeAxisTicks(double viewMin, double viewMax, double widthPx, const TTextWidth &textWidth, double minGapPx,
                         std::string_view decimalSeparator, std::optional<double> elapsedFrom) {
    const double origin = elapsedFrom.value_or(0);
    // Ticks are found in the time since the first sample and put back in record time.
    const double from = viewMin - origin;
    const double to = viewMax - origin;
    if (!std::isfinite(from) || !std::isfinite(to) || !(to > from) || !(widthPx > 0) || !std::isfinite(widthPx) ||
        from < kFirstCalendarDay || to > kLastCalendarDay) {
        return {};
    }
    const double day = static_cast<double>(kMsPerDay);
    const TTickRange range{from,
                           to,
                           static_cast<std::int64_t>(std::ceil(from * day - kEndToleranceMs)),
                           static_cast<std::int64_t>(std::floor(to * day + kEndToleranceMs)),
                           widthPx,
                           (to - from) * day,
                           elapsedFrom.has_value(),
                           origin};
    if (range.SpanMs < kMillisecondViewMs) {
        return ChooseTicks(range, TTimeLabelForm::Milliseconds, kFirstMillisecondStep, textWidth, minGapPx,
                           decimalSeparator);
    }
    const bool longView = range.SpanMs >= day;
    if (range.Elapsed) {
        TTimeTicks hours =
            ChooseTicks(range, TTimeLabelForm::Elapsed, kFirstClockStep, textWidth, minGapPx, decimalSeparator);
        if (to < kElapsedDaysFrom) return hours;
        TTimeTicks days =
            ChooseTicks(range, TTimeLabelForm::ElapsedDays, kFirstDatedStep, textWidth, minGapPx, decimalSeparator);
        // Seconds far into a record: the hours keep them apart.
        if (!longView && days.Ticks.size() < 2) return hours;
        return days;
    }
    TTimeTicks clock =
        ChooseTicks(range, TTimeLabelForm::Clock, kFirstClockStep, textWidth, minGapPx, decimalSeparator);
    if (!longView && !LabelsOnDifferentDays(clock)) return clock;
    TTimeTicks dated =
        ChooseTicks(range, TTimeLabelForm::Dated, kFirstDatedStep, textWidth, minGapPx, decimalSeparator);
    // Seconds around midnight would keep at most one dated label on the
    // whole-minute grid: their clock times say more.
    if (!longView && dated.Ticks.size() < 2) return clock;
    return dated;
}

}  // namespace velinta
