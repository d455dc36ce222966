#include "core/common/delphi_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velinta {

std::size_t FormatFloatGeneral(char *dest, long double value, char decimalSeparator, int precision) {
    char *o = dest;
    auto put = [&o](const char *from, std::size_t count) {
        std::memcpy(o, from, count);
        o += count;
    };
    if (std::isnan(value)) {
        put("NAN", 3);
        return 3;
    }
    if (std::isinf(value)) {
        if (value < 0) *o++ = '-';
        put("INF", 3);
        return static_cast<std::size_t>(o - dest);
    }
    if (value == 0) {
        *o = '0';
        return 1;
    }
    precision = std::clamp(precision, 1, kFloatGeneralMaxPrecision);

    // Scientific form rounded to `precision` significant digits: d.ddddde±XX.
    // to_chars ignores the C locale, so the parse below always sees '.'.
    // Samples are floats and settings doubles: both are exact in double.
    // Everything stays in fixed buffers: an export formats millions of values.
    char buf[kFloatGeneralMaxLength];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::scientific,
                                   precision - 1);
    const char *p = buf;
    if (*p == '-') {
        *o++ = '-';
        ++p;
    }
    char digits[kFloatGeneralMaxLength];
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.') digits[n++] = *p;
    }
    ++p;  // 'e'
    const bool negativeExponent = *p == '-';
    int exp10 = 0;  // value = d.ddd x 10^exp10
    for (++p; p < res.ptr; ++p) exp10 = exp10 * 10 + (*p - '0');
    if (negativeExponent) exp10 = -exp10;
    while (n > 1 && digits[n - 1] == '0') --n;

    const int e = exp10 + 1;  // value = 0.ddd x 10^e
    if (e >= -3 && e <= precision) {
        if (e <= 0) {
            *o++ = '0';
            *o++ = decimalSeparator;
            for (int i = 0; i < -e; ++i) *o++ = '0';
            put(digits, static_cast<std::size_t>(n));
        } else if (e >= n) {
            put(digits, static_cast<std::size_t>(n));
            for (int i = n; i < e; ++i) *o++ = '0';
        } else {
            put(digits, static_cast<std::size_t>(e));
            *o++ = decimalSeparator;
            put(digits + e, static_cast<std::size_t>(n - e));
        }
    } else {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = decimalSeparator;
            put(digits + 1, static_cast<std::size_t>(n - 1));
        }
        *o++ = 'E';
        if (exp10 < 0) *o++ = '-';
        const auto exp = std::to_chars(o, dest + kFloatGeneralMaxLength, std::abs(exp10));
        o = exp.ptr;
    }
    return static_cast<std::size_t>(o - dest);
}

std::string FloatToStrGeneral(long double value, char decimalSeparator, int precision) {
    char text[kFloatGeneralMaxLength];
    return std::string(text, FormatFloatGeneral(text, value, decimalSeparator, precision));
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
