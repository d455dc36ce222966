#pragma once

#include <cstdint>

namespace velinta {

// Input range of the KVR converter. The ordinals 0-3 are the two-bit range
// code of sample words (bits 12-13), header and program bytes; arAuto exists
// only for programming the instrument.
enum class TADCRange : std::uint8_t { ar100V = 0, ar10V = 1, ar1V = 2, ar01V = 3, arAuto = 4 };

// Sampling period. The ordinals 0-8 are the four-bit interval code of header
// and program bytes; apContinuous travels as a separate flag bit.
enum class TADCPeriod : std::uint8_t {
    ap05s = 0,
    ap1s = 1,
    ap2s = 2,
    ap5s = 3,
    ap10s = 4,
    ap20s = 5,
    ap30s = 6,
    ap60s = 7,
    ap120s = 8,
    apContinuous = 9,
};

// A sample word as far as the conversion reads it:
//   bits 0-9   converter code 0..1023, 512 = 0 V
//   bits 12-13 range code (TADCRange ordinal)
inline constexpr std::uint16_t kADCCodeMask = 0x03FF;
inline constexpr std::uint16_t kADCRangeMask = 0x3000;
inline constexpr int kADCRangeShift = 12;
inline constexpr int kADCZeroCode = 512;
inline constexpr double kADCStep = 0.002;  // volts per code step in the 1 V range

namespace detail {
// Raises EAssertionFailed("Error").
[[noreturn]] void ADCRangeAssertionFailed();
}  // namespace detail

// The programmable ranges, in the order the program dialog and the command line offer them:
// the range, the command line's word, the dialog's caption (UTF-8) and the full-scale limit in
// volts (none for arAuto).
struct TADCRangeEntry {
    TADCRange Range;
    const char *Word;
    const char *Caption;
    double Limit;
};
inline constexpr TADCRangeEntry kADCRanges[] = {
    {TADCRange::arAuto, "auto", "Автоматические", 0.0},
    {TADCRange::ar100V, "100", "100 В", 100.0},
    {TADCRange::ar10V, "10", "10 В", 10.0},
    {TADCRange::ar1V, "1", "1 В", 1.0},
    {TADCRange::ar01V, "0.1", "0.1 В", 0.1},
};

// The programmable periods, in the order the program dialog and the command line offer them:
// the period, its length in seconds (0 for continuous sampling, whose pace the instrument sets),
// the command line's word and the dialog's caption (UTF-8).
struct TADCPeriodEntry {
    TADCPeriod Period;
    float Seconds;
    const char *Word;
    const char *Caption;
};
inline constexpr TADCPeriodEntry kADCPeriods[] = {
    {TADCPeriod::apContinuous, 0.0f, "continuous", "Непрерывные измерения"},
    {TADCPeriod::ap05s, 0.5f, "0.5", "0.5 с"},
    {TADCPeriod::ap1s, 1.0f, "1", "1 с"},
    {TADCPeriod::ap2s, 2.0f, "2", "2 с"},
    {TADCPeriod::ap5s, 5.0f, "5", "5 с"},
    {TADCPeriod::ap10s, 10.0f, "10", "10 с"},
    {TADCPeriod::ap20s, 20.0f, "20", "20 с"},
    {TADCPeriod::ap30s, 30.0f, "30", "30 с"},
    {TADCPeriod::ap60s, 60.0f, "60", "60 с"},
    {TADCPeriod::ap120s, 120.0f, "120", "120 с"},
};

constexpr const TADCRangeEntry &ADCRangeEntry(TADCRange range) {
    for (const TADCRangeEntry &e : kADCRanges) {
        if (e.Range == range) return e;
    }
    detail::ADCRangeAssertionFailed();  // every range has an entry: see the checks below
}

constexpr const TADCPeriodEntry &ADCPeriodEntry(TADCPeriod period) {
    for (const TADCPeriodEntry &e : kADCPeriods) {
        if (e.Period == period) return e;
    }
    detail::ADCRangeAssertionFailed();
}

static_assert([] {
    for (unsigned r = 0; r <= static_cast<unsigned>(TADCRange::arAuto); ++r) ADCRangeEntry(static_cast<TADCRange>(r));
    for (unsigned p = 0; p <= static_cast<unsigned>(TADCPeriod::apContinuous); ++p) {
        ADCPeriodEntry(static_cast<TADCPeriod>(p));
    }
    return true;
}());

namespace detail {
// The limits by range code, for the conversions of every sample.
inline constexpr double kRangeLimit[4] = {ADCRangeEntry(TADCRange::ar100V).Limit, ADCRangeEntry(TADCRange::ar10V).Limit,
                                          ADCRangeEntry(TADCRange::ar1V).Limit, ADCRangeEntry(TADCRange::ar01V).Limit};
}  // namespace detail

inline std::uint8_t HIBYTE(std::uint16_t rawValue) { return static_cast<std::uint8_t>(rawValue >> 8); }

// Volts of a code taken in a fixed range. The value is used whole (no
// masking): charge samples rely on that. arAuto is no conversion range and
// raises EAssertionFailed("Error").
inline double ADCValueToV(std::uint16_t aValue, TADCRange aRange) {
    const auto ordinal = static_cast<unsigned>(aRange);
    if (ordinal > static_cast<unsigned>(TADCRange::ar01V)) {
        detail::ADCRangeAssertionFailed();
    }
    return static_cast<double>(static_cast<std::int32_t>(aValue) - kADCZeroCode) * kADCStep *
           detail::kRangeLimit[ordinal];
}

// Volts of a whole sample word: code and range are taken from the word, the
// marker bits 10-11 and 14-15 are ignored.
inline double ADCValueToVX(std::uint16_t aValue) {
    const auto range = static_cast<TADCRange>((aValue & kADCRangeMask) >> kADCRangeShift);
    return ADCValueToV(static_cast<std::uint16_t>(aValue & kADCCodeMask), range);
}

// Full-scale limit in volts of the range recorded in a sample word.
inline double GetLimit(std::uint16_t rawValue) {
    const unsigned b = (HIBYTE(rawValue) & 0x30u) >> 4;
    return detail::kRangeLimit[b];
}

// Full-scale limit of a range code 0-3, as the program block stores it
// (a 32-bit float widened, so 0.1 becomes 0.10000000149011612).
double RangeLimitAsStored(unsigned rangeCode);

// Seconds of an interval code; the codes 9-15 give 0 (no programmable period).
float IntervalCodeSeconds(unsigned intervalCode);

}  // namespace velinta
