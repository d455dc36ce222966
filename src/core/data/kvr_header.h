#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/common/date_time.h"
#include "core/data/bcd.h"

namespace velinta {

// The KVR data header: the 17 bytes a KVR logger sends before its data words, so the start of
// every download and of every .kvrraw file. The protocol engine checks it and takes the word
// count from it, the raw reader everything else; the instrument stand-in and the sample
// generators write it.
//
//   0      first byte, not interpreted
//   1..3   W, the number of 16-bit data words, 24-bit little-endian
//   4      bit 4: fast mode (continuous sampling); the other bits are not interpreted
//   5      measurement byte (TKVRMeasure)
//   6..9   not interpreted
//   10..13 start minute, hour, day, month: clock bytes
//   14..15 device number, big-endian
//   16     checksum: the sum of bytes 0..15 modulo 256
//
//   00 2C 01 00 00 93 00 00 00 00 30 12 15 08 01 02 22
//   300 words, 5 s, two channels, 100 V fixed, from 15 August 12:30, device 258.
inline constexpr std::size_t kKVRHeaderSize = 17;
inline constexpr std::size_t kKVRHeaderWordCountOffset = 1;
inline constexpr std::size_t kKVRHeaderModeOffset = 4;
inline constexpr std::size_t kKVRHeaderMeasureOffset = 5;
inline constexpr std::size_t kKVRHeaderMinuteOffset = 10;
inline constexpr std::size_t kKVRHeaderHourOffset = 11;
inline constexpr std::size_t kKVRHeaderDayOffset = 12;
inline constexpr std::size_t kKVRHeaderMonthOffset = 13;
inline constexpr std::size_t kKVRHeaderDeviceOffset = 14;
inline constexpr std::size_t kKVRHeaderChecksumOffset = 16;
inline constexpr std::uint8_t kKVRFastModeBit = 0x10;
// The word count has 24 bits.
inline constexpr std::uint32_t kKVRMaxWords = 0xFFFFFF;
// In the fast mode every channel takes 0.0003 s.
inline constexpr float kKVRFastPeriodPerChannel = 0.0003f;

// The protocol's checksum, of the header and of every data block: the sum of the bytes modulo
// 256 (an additive sum, not a CRC). 01 02 FF -> 02; no bytes -> 00.
std::uint8_t ByteSum8(std::span<const std::uint8_t> bytes);

// Clock bytes, in the header, the data's date marks and the program frame: two BCD digits, the
// tens in bits 4-7 (minute), 4-5 (hour, day) or 4 (month). The bits above are ignored: the
// program frame puts the year modulo 4 into bits 6-7 of the day byte (0x49: day 9, year mod 4 = 1).
inline constexpr int kClockDayYearShift = 6;
constexpr int DecodeClockMinute(std::uint8_t value) { return FromBCD(value); }
constexpr int DecodeClockHour(std::uint8_t value) { return FromBCD(value & 0x3F); }
constexpr int DecodeClockDay(std::uint8_t value) { return FromBCD(value & 0x3F); }
constexpr int DecodeClockMonth(std::uint8_t value) { return FromBCD(value & 0x1F); }

// The measurement byte, header byte 5 and program frame byte 2:
//   bits 0-3 interval code (TADCPeriod ordinal), bit 4 two channels,
//   bits 5-6 range code (TADCRange ordinal), bit 7 fixed range (else the instrument chooses).
// 93: 5 s, two channels, 100 V, fixed; A1: 1 s, one channel, 10 V, fixed.
struct TKVRMeasure {
    static constexpr std::uint8_t kIntervalMask = 0x0F;
    static constexpr std::uint8_t kTwoChannelsBit = 0x10;
    static constexpr int kRangeShift = 5;
    static constexpr std::uint8_t kRangeMask = 0x60;
    static constexpr std::uint8_t kFixedRangeBit = 0x80;

    unsigned IntervalCode = 0;  // 0-15; 9-15 name no programmable period
    bool TwoChannels = false;
    unsigned RangeCode = 0;  // 0-3
    bool FixedRange = false;

    unsigned Channels() const { return TwoChannels ? 2 : 1; }

    static TKVRMeasure Decode(std::uint8_t value);
    // The codes are cut to their bits: interval code 9 (continuous) stays 9, range code 4 (auto) gives 0.
    std::uint8_t Encode() const;
};

// A data header decoded, clock fields as numbers.
struct TKVRHeader {
    std::uint8_t First = 0;  // not interpreted, kept for writing it again
    std::uint32_t WordCount = 0;
    bool FastMode = false;
    TKVRMeasure Measure;
    int Minute = 0, Hour = 0, Day = 0, Month = 0;
    std::uint16_t Device = 0;
    // Whether byte 16 is the checksum of bytes 0..15 (Decode only).
    bool ChecksumValid = false;

    static TKVRHeader Decode(std::span<const std::uint8_t, kKVRHeaderSize> bytes);
    // The 17 bytes with their checksum; the clock fields (0-99) as BCD, bytes 6-9 zero.
    std::array<std::uint8_t, kKVRHeaderSize> Encode() const;

    // Seconds between two samples of one channel: channels x 0.0003 s in the fast mode, else the
    // interval code's period (0 for the codes 9-15).
    float Period() const;
    // The start in the given year (the header has none), 0 seconds. Throws "Invalid argument to
    // date encode" for a date that does not exist, then "Invalid argument to time encode".
    TDateTime Start(int year) const;
};

}  // namespace velinta
