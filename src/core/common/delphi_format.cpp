#include "core/common/delphi_format.h"

#include <cmath>
#include <charconv>
#include <cstdlib>

namespace velinta {

std::string FloatToStrGeneral(long double value, char decimalSeparator, int precision) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";

    // Scientific form rounded to `precision` significant digits: d.ddddde±XX.
    // to_chars ignores the C locale, so the parse below always sees '.'.
    // Samples are floats and settings doubles: both are exact in double.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::scientific,
                                   precision - 1);
    std::string text(buf, res.ptr);
    std::string sign;
    if (text[0] == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    const std::size_t ePos = text.find('e');
    const int exp10 = std::atoi(text.c_str() + ePos + 1);  // value = d.ddd x 10^exp10
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (text[i] != '.') digits += text[i];
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const int e = exp10 + 1;  // value = 0.ddd x 10^e
    const int n = static_cast<int>(digits.size());
    std::string out = sign;
    if (e >= -3 && e <= precision) {
        if (e <= 0) {
            out += '0';
            out += decimalSeparator;
            out.append(static_cast<std::size_t>(-e), '0');
            out += digits;
        } else if (e >= n) {
            out += digits;
            out.append(static_cast<std::size_t>(e - n), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(e));
            out += decimalSeparator;
            out += digits.substr(static_cast<std::size_t>(e));
        }
    } else {
        out += digits[0];
        if (n > 1) {
            out += decimalSeparator;
            out += digits.substr(1);
        }
        out += 'E';
        if (exp10 < 0) out += '-';
        out += std::to_string(std::abs(exp10));
    }
    return out;
}

std::string FormatFixed2(double value, char decimalSeparator) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    std::string out(buf, res.ec == std::errc() ? res.ptr : buf);
    for (char &c : out) {
        if (c == '.') c = decimalSeparator;
    }
    return out;
}

}  // namespace velinta
