#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace velinta {

// General number format of the exports and the settings file: the value
// rounded to `precision` significant digits, written 0.d1d2... x 10^e in
// fixed notation for -3 <= e <= precision and otherwise as d1.d2...E[-]x.
// Trailing zeros and an unneeded separator are dropped; zero is "0".
// Examples (precision 15, separator ','): 0.5 -> "0,5", -3 -> "-3",
// 2^-17 -> "7,62939453125E-6", float 0.1 -> "0,100000001490116".
std::string FloatToStrGeneral(long double value, char decimalSeparator, int precision = 15);

// Precisions beyond this are taken as it; the text then has at most
// kFloatGeneralMaxLength characters.
inline constexpr int kFloatGeneralMaxPrecision = 40;
inline constexpr std::size_t kFloatGeneralMaxLength = 64;
// The same text written to dest, which has room for kFloatGeneralMaxLength
// characters, without allocating; returns its length (no terminator).
std::size_t FormatFloatGeneral(char *dest, long double value, char decimalSeparator, int precision = 15);

// "%f" of the user interface: fixed notation with two decimals.
std::string FormatFixed2(double value, char decimalSeparator);

// FormatFloatGeneral of floats at precision 15 for long runs of samples. A
// channel's samples come from a converter of a few bits in a few ranges, so
// they take only a few thousand distinct values: each text is formatted once
// and then copied from a hash table keyed by the float's bits. Values that are
// (nearly) all different are still right, only formatted every time: the
// table starts afresh whenever it is half full, which also lets it follow a
// signal that drifts. The separator is fixed per table, so one table never
// mixes two.
class TFloatTextCache {
public:
    static constexpr int kPrecision = 15;
    static constexpr unsigned kMinSlotBits = 1;
    static constexpr unsigned kMaxSlotBits = 24;
    // 16384 slots (512 KiB): room for 8192 texts, more than the distinct
    // values of a record's channels together.
    static constexpr unsigned kDefaultSlotBits = 14;

    // 2^slotBits slots (slotBits clamped to [kMinSlotBits, kMaxSlotBits]);
    // fewer make the table start afresh more often.
    explicit TFloatTextCache(char decimalSeparator, unsigned slotBits = kDefaultSlotBits);
    // The slot bits for about `values` formats: no more slots than they could
    // fill, so that a short run does not pay for clearing a large table.
    static unsigned SlotBitsFor(std::size_t values);

    // Writes the text of value to dest, which has room for
    // kFloatGeneralMaxLength characters; returns its length.
    std::size_t Format(char *dest, float value) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
        for (std::size_t slot = HomeSlot(bits);; slot = (slot + 1) & FSlotMask) {
            const TEntry &entry = FEntries[slot];
            if (entry.Bits == bits) [[likely]] {
                // A fixed-size copy is cheaper than one of the exact length.
                std::memcpy(dest, entry.Text, sizeof entry.Text);
                return entry.Length;
            }
            if (entry.Bits == kFreeBits) {
                return FormatAndRemember(dest, value, bits, slot);
            }
        }
    }

    char DecimalSeparator() const { return FSeparator; }

private:
    struct TEntry {
        char Text[24];  // the longest text of a float is 21 characters
        std::uint32_t Bits;
        std::uint8_t Length;
    };
    // A free slot holds the text of this NaN: a lookup of it that stops at a
    // free slot finds that text there, so no value needs a mark of its own.
    static constexpr std::uint32_t kFreeBits = 0xFFFFFFFFu;

    std::size_t HomeSlot(std::uint32_t bits) const {
        // Fibonacci hashing: the varying low mantissa bits reach the top bits used.
        constexpr std::uint32_t kGoldenRatio = 0x9E3779B1u;
        return static_cast<std::size_t>((bits * kGoldenRatio) >> FShift);
    }
    std::size_t FormatAndRemember(char *dest, float value, std::uint32_t bits, std::size_t slot);
    void Clear();

    char FSeparator;
    unsigned FShift;
    std::size_t FSlotMask;
    std::size_t FCapacity;  // texts held before the table starts afresh
    std::size_t FCount = 0;
    TEntry FFree{};
    std::vector<TEntry> FEntries;
};

}  // namespace velinta
