/*
 * Formats numbers as general and two-decimal text and caches the texts of floats.
 * FormatFloatGeneral lets to_chars do the rounding in scientific form, reduces that to a bare
 * digit string and a decimal exponent, then lays them out in fixed or E notation. TFloatTextCache
 * fills every slot with its free entry. A lookup that misses ends in FormatAndRemember, which
 * stores the text in the free slot where the probe stopped, and Clear empties the table once it
 * holds FCapacity texts.
 */
#include "core/common/delphi_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace velinta {

// Writes no terminator. NaN, the infinities and zero return before the precision is clamped, so no
// precision changes their text.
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
    // Negative zero compares equal too, so it also gives "0".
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
    const auto res =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::scientific, precision - 1);
    const char *p = buf;
    if (*p == '-') {
        *o++ = '-';
        ++p;
    }
    char digits[kFloatGeneralMaxLength];
    int n = 0;
    // For 2^-17 at precision 15, to_chars gives "7.62939453125000e-06", so the digits become
    // 762939453125000 and the trailing zeros are trimmed afterwards.
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.') digits[n++] = *p;
    }
    ++p;  // 'e'
    const bool negativeExponent = *p == '-';
    int exp10 = 0;  // value = d.ddd x 10^exp10
    // to_chars writes an exponent sign in every case, which the ++ skips, followed by at least two
    // digits.
    for (++p; p < res.ptr; ++p) exp10 = exp10 * 10 + (*p - '0');
    if (negativeExponent) exp10 = -exp10;
    while (n > 1 && digits[n - 1] == '0') --n;

    // Example: 0.5 has exp10 -1, so e is 0 and the fixed branch gives "0,5"; 2^-17 has e -5, below
    // -3, so it takes the E form.
    const int e = exp10 + 1;  // value = 0.ddd x 10^e
    if (e >= -3 && e <= precision) {
        if (e <= 0) {
            *o++ = '0';
            *o++ = decimalSeparator;
            // 0.001234 has e -2, so two zeros go between the separator and the digits: "0,001234".
            for (int i = 0; i < -e; ++i) *o++ = '0';
            put(digits, static_cast<std::size_t>(n));
        } else if (e >= n) {
            put(digits, static_cast<std::size_t>(n));
            // 1500 has digits 15 and e 4, so two zeros are appended.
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
        // The exponent gets no plus sign and no leading zeros, as in "E-6".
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
    // A failed conversion yields an empty string.
    std::string out(buf, res.ec == std::errc() ? res.ptr : buf);
    for (char &c : out) {
        if (c == '.') c = decimalSeparator;
    }
    return out;
}

TFloatTextCache::TFloatTextCache(char decimalSeparator, unsigned slotBits) : FSeparator(decimalSeparator) {
    slotBits = std::clamp(slotBits, kMinSlotBits, kMaxSlotBits);
    // HomeSlot keeps the top slotBits bits of the 32-bit product; at 14 slot bits the shift is 18.
    FShift = static_cast<unsigned>(std::numeric_limits<std::uint32_t>::digits) - slotBits;
    FSlotMask = (std::size_t{1} << slotBits) - 1;
    // At most half full: a missing value's search ends after a few slots.
    FCapacity = (FSlotMask + 1) / 2;
    char text[kFloatGeneralMaxLength];
    const std::size_t length =
        FormatFloatGeneral(text, static_cast<long double>(std::bit_cast<float>(kFreeBits)), FSeparator, kPrecision);
    std::memcpy(FFree.Text, text, std::min(length, sizeof FFree.Text));
    FFree.Bits = kFreeBits;
    FFree.Length = static_cast<std::uint8_t>(length);
    FEntries.assign(FSlotMask + 1, FFree);
}

// Example: 100 values give 8 bits, because 2^8 / 2 = 128 is the first half-size that reaches 100.
unsigned TFloatTextCache::SlotBitsFor(std::size_t values) {
    unsigned bits = kMinSlotBits;
    while (bits < kDefaultSlotBits && (std::size_t{1} << bits) / 2 < values) ++bits;
    return bits;
}

std::size_t TFloatTextCache::FormatAndRemember(char *dest, float value, std::uint32_t bits, std::size_t slot) {
    const std::size_t length = FormatFloatGeneral(dest, static_cast<long double>(value), FSeparator, kPrecision);
    if (length > sizeof(TEntry::Text)) {
        return length;
    }
    // The probed slot is stale after Clear: a later lookup stops at the now free home slot, so the
    // text must go there.
    if (FCount == FCapacity) {
        Clear();
        slot = HomeSlot(bits);
    }
    TEntry &entry = FEntries[slot];
    std::memcpy(entry.Text, dest, length);
    entry.Bits = bits;
    entry.Length = static_cast<std::uint8_t>(length);
    ++FCount;
    return length;
}

void TFloatTextCache::Clear() {
    std::fill(FEntries.begin(), FEntries.end(), FFree);
    FCount = 0;
}

}  // namespace velinta
