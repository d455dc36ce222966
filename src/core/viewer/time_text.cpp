#include "core/viewer/time_text.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace velinta {

namespace {

constexpr std::int64_t kMsPerSecond = 1000;
constexpr std::int64_t kMsPerDay = 86400 * kMsPerSecond;
// Time stamps in days carry rounding errors of microseconds.
constexpr double kWholeSecondTolerance = 0.0005;

void AppendPadded(std::string &out, std::int64_t value, int digits) {
    const std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits) out.append(static_cast<std::size_t>(digits) - text.size(), '0');
    out += text;
}

}  // namespace

std::string ElapsedText(std::int64_t ms, bool withDays, bool withSeconds) {
    std::string out = ms < 0 ? "-" : "";
    const std::int64_t abs = ms < 0 ? -ms : ms;
    const std::int64_t days = withDays ? abs / kMsPerDay : 0;
    const std::int64_t rest = abs - days * kMsPerDay;
    if (withDays) out += std::to_string(days) + " д ";
    AppendPadded(out, rest / 3600000, 2);
    out += ':';
    AppendPadded(out, rest / 60000 % 60, 2);
    if (withSeconds) {
        out += ':';
        AppendPadded(out, rest / kMsPerSecond % 60, 2);
    }
    return out;
}

// One pass over every stamp of a record on each load: selects only, so that it runs in vector
// lanes (a NaN step never wins a comparison).
double SamplePeriodSeconds(TTimes da) {
    double smallest = std::numeric_limits<double>::infinity();
    da.ForEachStep([&](double step) { smallest = step > 0 && step < smallest ? step : smallest; });
    return std::isfinite(smallest) ? smallest * kSecondsPerDay : 0.0;
}

TTimeBase TimeBaseOf(TDateTime date, TTimes da) {
    TTimeBase base;
    base.Elapsed = date == 0;
    base.Origin = base.Elapsed && !da.empty() ? da.front() : 0;
    const double period = SamplePeriodSeconds(da);
    // 1.5 s samples need their milliseconds as much as 0.5 s ones do, and so do whole seconds
    // that a dated record counts from half past a second.
    const bool offTheSecond = !base.Elapsed && !da.empty() && DecodeDateTime(da.front()).msec != 0;
    base.Milliseconds = period > 0 && (std::round(period) == 0 ||
                                       std::fabs(period - std::round(period)) > kWholeSecondTolerance || offTheSecond);
    return base;
}

std::string ReadoutTimeText(double t, const TTimeBase &base, char decimalSeparator, bool withDay) {
    std::string out;
    if (base.Elapsed) {
        // Before the first sample (a cursor left of it) counts back from it.
        const std::int64_t ms = std::llround((t - base.Origin) * static_cast<double>(kMsPerDay));
        const std::int64_t abs = ms < 0 ? -ms : ms;
        out = ElapsedText(ms, abs / kMsPerDay >= kElapsedDaysFrom, true);
        if (base.Milliseconds) {
            out += decimalSeparator;
            AppendPadded(out, abs % kMsPerSecond, 3);
        }
        return out;
    }
    std::string pattern = withDay ? "dd.mm hh:nn:ss" : "hh:nn:ss";
    if (base.Milliseconds) {
        pattern += decimalSeparator;
        pattern += "zzz";
    }
    return FormatDateTime(pattern, t);
}

std::string DaysText(double seconds) {
    const std::int64_t total = std::llround(std::fabs(seconds));
    const std::int64_t days = total / 86400;
    if (days < 1) return {};
    return ElapsedText((seconds < 0 ? -total : total) * kMsPerSecond, true, true);
}

}  // namespace velinta
