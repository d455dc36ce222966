/*
 * Reads decimal text without the locale. IsDecimalNumber checks the strict grammar, and only then
 * does ParseDecimal hand the text to std::from_chars. ParseTypedNumber first turns what a user
 * types into that grammar (blanks trimmed, a U+2212 minus made "-", a comma made a point) and then
 * calls ParseDecimal.
 */
#include "core/common/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace velinta {
namespace {

bool IsDecimalNumber(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Digits before and after the point are counted together, so "5." and ".5" pass but a lone "."
    // does not.
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == s.size();
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) {
    if (!IsDecimalNumber(text)) return std::nullopt;
    // from_chars takes a "-" and a leading "." but no "+"; it never reads the locale.
    const char *first = text.data() + (text.front() == '+' ? 1 : 0);
    const char *last = text.data() + text.size();
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // An out-of-range magnitude such as "1e309" comes back from from_chars as an error code and
    // yields nothing.
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> ParseTypedNumber(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string t;
    constexpr std::string_view kMinusSign = "\u2212";
    if (text.starts_with(kMinusSign)) {
        t = "-";
        text.remove_prefix(kMinusSign.size());
    }
    t.append(text);
    // One separator, of either kind: with two the text could be 1,000.5 or 1.000,5, and we
    // would rather ask than guess.
    if (std::count(t.begin(), t.end(), '.') + std::count(t.begin(), t.end(), ',') > 1) return std::nullopt;
    // With at most one separator present, a comma can only be the decimal point: "12,75" becomes
    // "12.75".
    std::replace(t.begin(), t.end(), ',', '.');
    return ParseDecimal(t);
}

}  // namespace velinta
