/*
 * Formats durations, percentages and the side of a level as text, using ElapsedText and the
 * caller's decimal separator.
 */
#include "core/analysis/exceedance_text.h"

#include <cmath>
#include <cstdint>

#include "core/viewer/time_text.h"

namespace velinta {

std::string DurationText(double seconds, bool milliseconds, char decimalSeparator) {
    if (!milliseconds) return ElapsedText(std::llround(seconds) * 1000, false, true);
    const std::int64_t ms = std::llround(seconds * 1000);
    const std::int64_t abs = ms < 0 ? -ms : ms;
    // Whole seconds of the magnitude with the sign put back: -1.25 s gives ms -1250, so
    // ElapsedText gets -1000 and ",250" follows.
    std::string out = ElapsedText(ms < 0 ? -(abs / 1000 * 1000) : abs / 1000 * 1000, false, true);
    const std::int64_t rest = abs % 1000;
    out += decimalSeparator;
    out += static_cast<char>('0' + rest / 100);
    out += static_cast<char>('0' + rest / 10 % 10);
    out += static_cast<char>('0' + rest % 10);
    return out;
}

std::string PercentText(double part, double whole, char decimalSeparator) {
    const double share = whole > 0 ? 100 * part / whole : 0;
    // Rounded to tenths of a percent: 1 of 8 gives 125, written "12,5 %".
    const std::int64_t tenths = std::llround(share * 10);
    std::string out = std::to_string(tenths / 10);
    // A whole share such as "50 %" gets no decimal.
    if (tenths % 10 != 0) {
        out += decimalSeparator;
        out += static_cast<char>('0' + tenths % 10);
    }
    return out + " %";
}

const char *SideText(bool above) { return above ? "выше" : "ниже"; }

}  // namespace velinta
