#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velinta {

// Decimal numbers as the recordings and the settings file write them, whatever the user's locale:
//   [+|-] digits [. digits] [(e|E) [+|-] digits]
// with at least one digit before the exponent, "." as the separator, no thousands separator and
// no blanks. "12.5", "-.5", "5.", "+2", "2.5E-1" are numbers; "12,5", " 1", ".", "1e", "inf",
// "0x10" are not.

// The correctly rounded double of such a text. Nothing for any other text, and nothing for a
// magnitude the double range cannot hold ("1e309", "1e-400"); subnormal results are kept.
std::optional<double> ParseDecimal(std::string_view text);

// A number as a user types it into a field, whatever the locale: blanks around it are ignored, and
// either "." or "," is the decimal separator (at most one of them, once); otherwise as
// ParseDecimal, exponent included ("1e3" is 1000), and a leading "−" (U+2212) counts as "-".
// "12.75", "12,75", " 5 " are numbers; "", "12.7.5", "1,000.5", "1 000", "abc", "inf" are not.
std::optional<double> ParseTypedNumber(std::string_view text);

namespace detail {
// 10^0 .. 10^22: every one of them is exact in a double.
inline constexpr std::size_t kExactPowersOfTen = 23;
inline constexpr std::array<double, kExactPowersOfTen> kPowersOfTen = [] {
    std::array<double, kExactPowersOfTen> p{};
    double v = 1;
    for (double &x : p) {
        x = v;
        v *= 10;
    }
    return p;
}();
// Every integer up to 2^53 is exact in a double.
inline constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
// At most 19 characters hold at most 19 digits: no overflow of a 64-bit mantissa, and never
// more fraction digits than there are exact powers of ten.
inline constexpr std::size_t kMaxShortDecimalLength = 19;
static_assert(kMaxShortDecimalLength < kExactPowersOfTen);

// Appends the digits from t[i] on to `mantissa`; returns where they end.
[[gnu::always_inline]] inline std::size_t AccumulateDigits(std::string_view t, std::size_t i, std::uint64_t &mantissa) {
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(t[i] - '0');
    }
    return i;
}
}  // namespace detail

// The usual "[+-]digits[.digits]" without an exponent, as ParseDecimal narrowed to a float reads
// it, but only where that is provably the same: with an exact mantissa m and an exact 10^k, IEEE
// division gives the correctly rounded double of m / 10^k. Nothing for everything else (exponents,
// long mantissas, anything malformed), which is ParseDecimal's to judge.
// Inline, because the UVK reader calls it for every value: a call and the optional's round trip
// through memory cost about as much as the parse itself.
[[gnu::always_inline]] inline std::optional<float> ShortDecimalToFloat(std::string_view t) {
    if (t.empty() || t.size() > detail::kMaxShortDecimalLength) return std::nullopt;
    std::size_t i = 0;
    const bool negative = t[0] == '-';
    if (negative || t[0] == '+') ++i;
    std::uint64_t mantissa = 0;
    const std::size_t integerFrom = i;
    i = detail::AccumulateDigits(t, i, mantissa);
    std::size_t digits = i - integerFrom;
    std::size_t fractionDigits = 0;
    if (i < t.size() && t[i] == '.') {
        const std::size_t fractionFrom = ++i;
        i = detail::AccumulateDigits(t, i, mantissa);
        fractionDigits = i - fractionFrom;
        digits += fractionDigits;
    }
    if (i != t.size() || digits == 0 || mantissa > detail::kMaxExactMantissa) return std::nullopt;
    const double magnitude = static_cast<double>(mantissa) / detail::kPowersOfTen[fractionDigits];
    return static_cast<float>(negative ? -magnitude : magnitude);
}

}  // namespace velinta
