#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/common/date_time.h"
#include "core/common/memory_stream.h"
#include "core/common/sample_vector.h"
#include "core/data/byte_source.h"
#include "core/data/calendar_clock.h"
#include "core/data/kvr_data.h"

namespace velinta {

// KVR raw stream, as downloaded (and as a .kvrraw file holds it):
//   0      first header byte, not interpreted
//   1..3   W, data word count, 24-bit little-endian (not needed: the stream's length decides)
//   4      bit 4: fast mode (continuous sampling)
//   5      measurement byte: bits 0-3 interval code, bit 4 two channels,
//          bits 5-6 range code, bit 7 fixed range
//   6..9   not interpreted
//   10..13 minute, hour, day, month as clock bytes (BCD)
//   14..15 device number, big-endian
//   16     checksum of bytes 0..15 (checked by the download, not here)
//   17..   data words, 16-bit little-endian
// Example header: 00 2C 01 00 00 93 00 00 00 00 30 12 15 08 01 02 <sum>:
// 300 words, two channels, 5 s, 100 V fixed, 15 August 12:30, device 258.
//
// Data words: bit 15 = 1 is a charge sample (the whole word is the code in
// the 0.1 V range), bit 15 = 0 a channel sample (ADCValueToVX). Bit 14 = 1:
// the next two words are a date mark (minute, hour & 0x3F | day & 0x3F,
// month & 0x1F); after it the next channel sample belongs to channel 1.
//
// Ragged tails, which no download produces: a stream shorter than its 17-byte
// header is refused with EReadError; an odd last byte and a date mark cut off
// by the end of the stream are ignored (the samples before them are kept).
inline constexpr std::size_t kKVRRawHeaderSize = 17;
inline constexpr std::uint8_t kKVRFastModeBit = 0x10;        // byte 4
inline constexpr std::uint8_t kKVRIntervalMask = 0x0F;       // byte 5
inline constexpr std::uint8_t kKVRTwoChannelsBit = 0x10;     // byte 5
inline constexpr std::uint8_t kKVRRangeMask = 0x60;          // byte 5
inline constexpr int kKVRRangeShift = 5;
inline constexpr std::uint8_t kKVRFixedRangeBit = 0x80;      // byte 5
inline constexpr std::uint16_t kKVRChargeBit = 0x8000;       // data word
inline constexpr std::uint16_t kKVRDateMarkBit = 0x4000;     // data word
inline constexpr float kKVRFastPeriodPerChannel = 0.0003f;
// The header counts the words in 24 bits; an odd last byte is tolerated (and ignored).
inline constexpr std::size_t kKVRRawMaxWords = 0xFFFFFF;
inline constexpr std::size_t kKVRRawMaxFileSize = kKVRRawHeaderSize + 2 * kKVRRawMaxWords + 1;

// Clock bytes: two BCD digits, units in bits 0-3, tens in bits 4-7 (minute),
// 4-5 (hour, day) or 4 (month); the bits above are ignored.
inline int ClockMinute(std::uint8_t b) { return ((b >> 4) & 0x0F) * 10 + (b & 0x0F); }
inline int ClockHour(std::uint8_t b) { return ((b >> 4) & 0x03) * 10 + (b & 0x0F); }
inline int ClockDay(std::uint8_t b) { return ((b >> 4) & 0x03) * 10 + (b & 0x0F); }
inline int ClockMonth(std::uint8_t b) { return ((b >> 4) & 0x01) * 10 + (b & 0x0F); }

// The date of four clock bytes in the given year, 0 seconds. Throws
// "Invalid argument to date encode" / "... time encode".
TDateTime EncodeClockDate(int year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute);

// The 17 header bytes, decoded.
struct TKVRRawHeader {
    std::uint32_t WordCount = 0;
    bool FastMode = false;
    unsigned Channels = 1;
    unsigned IntervalCode = 0;
    unsigned RangeCode = 0;
    bool FixedRange = false;
    float Period = 0;  // seconds
    std::uint8_t Minute = 0, Hour = 0, Day = 0, Month = 0;  // clock bytes
    std::uint16_t Device = 0;

    static TKVRRawHeader Decode(const std::uint8_t *bytes);
};

// Decodes a KVR raw stream for display and repacks it into a .kvr image.
class TKVRRAWFileFormat {
public:
    explicit TKVRRAWFileFormat(const ICalendarClock &clock = SystemCalendarClock()) : FClock(clock) {}

    TSampleVector po;
    TSampleVector po2;  // as long as po, zeros where channel 2 has no value
    TTimeVector da;     // from the last date mark (or the start), period apart
    int DurSec = 0;
    int DurMin = 0;
    int DurHour = 0;
    TDateTime Date = 0;  // the header's start
    TMemoryStream RAW;   // the .kvr image

    void LoadFromStream(TMemoryStream &stream);
    // Display decoding from the stream's current position, then RepackRAW.
    void LoadFromStream2(TMemoryStream &stream);
    void LoadFromFile(const std::string &fileName);
    void LoadFromFile2(const std::string &fileName);

    // Replaces RAW by the .kvr image of the whole stream (read from offset 0).
    void RepackRAW(TMemoryStream &stream);
    // The recording in a stream of data words only (no header) under a program block.
    static TKVRData ParseStream2(TMemoryStream &stream, const TKVRPROGRAM &program);
    static TKVRData ParseStream2(std::span<const std::uint8_t> words, const TKVRPROGRAM &program);

    // The program block the repacker writes for a header.
    static TKVRPROGRAM ProgramFor(const TKVRRawHeader &header, int year);

    // Display decoding and the .kvr image from a source at the start of a raw stream.
    void LoadFromSource(TByteSource &in);

private:
    const ICalendarClock &FClock;
};

}  // namespace velinta
