/*
 * Decodes and encodes the 17-byte data header and its measurement byte, and derives the sampling
 * period and the start time from the decoded fields. Decode reads fixed offsets, passes clock
 * bytes through the BCD decoders and compares byte 16 with ByteSum8 of bytes 0..15. Encode writes
 * the same offsets and computes the checksum last, once the other 16 bytes are set.
 */
#include "core/data/kvr_header.h"

#include "core/data/adc.h"

namespace velinta {

std::uint8_t ByteSum8(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    // The cast at each step wraps the sum modulo 256, e.g. FF + 02 gives 01.
    for (const std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    return sum;
}

TKVRMeasure TKVRMeasure::Decode(std::uint8_t value) {
    TKVRMeasure m;
    m.IntervalCode = value & kIntervalMask;
    m.TwoChannels = (value & kTwoChannelsBit) != 0;
    // The byte is masked before the shift: A1 gives interval 1, one channel, range 1, fixed.
    m.RangeCode = static_cast<unsigned>(value & kRangeMask) >> kRangeShift;
    m.FixedRange = (value & kFixedRangeBit) != 0;
    return m;
}

std::uint8_t TKVRMeasure::Encode() const {
    // Each code is masked to its own bits so that it cannot spill into a neighbour, e.g. RangeCode
    // 4 shifts to 0x80, and masking with 0x60 leaves 0.
    return static_cast<std::uint8_t>((IntervalCode & kIntervalMask) | (TwoChannels ? kTwoChannelsBit : 0) |
                                     ((RangeCode << kRangeShift) & kRangeMask) | (FixedRange ? kFixedRangeBit : 0));
}

TKVRHeader TKVRHeader::Decode(std::span<const std::uint8_t, kKVRHeaderSize> bytes) {
    TKVRHeader h;
    h.First = bytes[0];
    const std::size_t n = kKVRHeaderWordCountOffset;
    // The three bytes are little-endian: 2C 01 00 gives 300.
    h.WordCount = static_cast<std::uint32_t>(bytes[n]) | static_cast<std::uint32_t>(bytes[n + 1]) << 8 |
                  static_cast<std::uint32_t>(bytes[n + 2]) << 16;
    h.FastMode = (bytes[kKVRHeaderModeOffset] & kKVRFastModeBit) != 0;
    h.Measure = TKVRMeasure::Decode(bytes[kKVRHeaderMeasureOffset]);
    h.Minute = DecodeClockMinute(bytes[kKVRHeaderMinuteOffset]);
    h.Hour = DecodeClockHour(bytes[kKVRHeaderHourOffset]);
    h.Day = DecodeClockDay(bytes[kKVRHeaderDayOffset]);
    h.Month = DecodeClockMonth(bytes[kKVRHeaderMonthOffset]);
    // The two bytes are big-endian: 01 02 gives 258.
    h.Device = static_cast<std::uint16_t>(bytes[kKVRHeaderDeviceOffset] << 8 | bytes[kKVRHeaderDeviceOffset + 1]);
    // A bad checksum is only recorded here; Decode throws nothing for it.
    h.ChecksumValid = bytes[kKVRHeaderChecksumOffset] == ByteSum8(bytes.first(kKVRHeaderChecksumOffset));
    return h;
}

std::array<std::uint8_t, kKVRHeaderSize> TKVRHeader::Encode() const {
    std::array<std::uint8_t, kKVRHeaderSize> b{};
    b[0] = First;
    for (std::size_t i = 0; i < 3; ++i) {
        b[kKVRHeaderWordCountOffset + i] = static_cast<std::uint8_t>(WordCount >> (8 * i));
    }
    // The other mode bits are written as zero.
    b[kKVRHeaderModeOffset] = FastMode ? kKVRFastModeBit : 0;
    b[kKVRHeaderMeasureOffset] = Measure.Encode();
    b[kKVRHeaderMinuteOffset] = ToBCD(Minute);
    b[kKVRHeaderHourOffset] = ToBCD(Hour);
    b[kKVRHeaderDayOffset] = ToBCD(Day);
    b[kKVRHeaderMonthOffset] = ToBCD(Month);
    b[kKVRHeaderDeviceOffset] = static_cast<std::uint8_t>(Device >> 8);
    b[kKVRHeaderDeviceOffset + 1] = static_cast<std::uint8_t>(Device);
    // This has to run after every other byte is written, since it sums bytes 0..15.
    b[kKVRHeaderChecksumOffset] = ByteSum8(std::span(b).first(kKVRHeaderChecksumOffset));
    return b;
}

float TKVRHeader::Period() const {
    // In fast mode, two channels give 2 × 0.0003 = 0.0006 s.
    return FastMode ? static_cast<float>(Measure.Channels()) * kKVRFastPeriodPerChannel
                    : IntervalCodeSeconds(Measure.IntervalCode);
}

TDateTime TKVRHeader::Start(int year) const {
    // The date is encoded first, so a bad date fails before a bad time.
    const TDateTime date = EncodeDate(year, Month, Day);
    return date + EncodeTime(Hour, Minute, 0);
}

}  // namespace velinta
