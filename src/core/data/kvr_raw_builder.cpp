/*
 * Builds .kvrraw byte images in memory. TKVRRawRecording collects 16-bit words (channel samples,
 * charge values and date marks), and ToBytes puts the 17-byte header with its checksum in front of
 * them, then the words in little-endian order. AddDateMark needs at least one word already added.
 */
#include "core/data/kvr_raw_builder.h"

#include "core/common/errors.h"
#include "core/data/kvr_raw_format.h"
#include "core/data/le_bytes.h"

namespace velinta {

// Two-digit BCD for 0-99, e.g. 45 gives 0x45.
std::uint8_t ToClockByte(int value) { return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10)); }

std::uint8_t KVRHeaderChecksum(const std::uint8_t *header16) {
    unsigned sum = 0;
    // The sum is truncated to 8 bits, the same result as ByteSum8 over bytes 0..15.
    for (int i = 0; i < 16; ++i) sum += header16[i];
    return static_cast<std::uint8_t>(sum);
}

void TKVRRawRecording::AddSample(TADCRange range, int code) {
    // The range takes two bits at kADCRangeShift; the code is cut to kADCCodeMask.
    Words.push_back(static_cast<std::uint16_t>((static_cast<unsigned>(range) & 3u) << kADCRangeShift |
                                               (static_cast<unsigned>(code) & kADCCodeMask)));
}

void TKVRRawRecording::AddCharge(std::uint16_t value) {
    // The value is cut to 14 bits under the charge flag.
    Words.push_back(static_cast<std::uint16_t>(kKVRChargeBit | (value & 0x3FFF)));
}

void TKVRRawRecording::AddDateMark(int month, int day, int hour, int minute) {
    if (Words.empty()) {
        throw EAssertionFailed("A date mark follows a sample");
    }
    // The flag goes on the preceding word; the two words that follow are minute | hour << 8, then
    // day | month << 8.
    Words.back() = static_cast<std::uint16_t>(Words.back() | kKVRDateMarkBit);
    Words.push_back(static_cast<std::uint16_t>(ToClockByte(minute) | ToClockByte(hour) << 8));
    Words.push_back(static_cast<std::uint16_t>(ToClockByte(day) | ToClockByte(month) << 8));
}

Bytes TKVRRawRecording::ToBytes() const {
    Bytes out(kKVRRawHeaderSize + 2 * Words.size(), 0);
    // Only the low 24 bits of the count fit into bytes 1..3. Byte 0 and bytes 6..9 stay zero.
    const auto count = static_cast<std::uint32_t>(Words.size());
    out[1] = static_cast<std::uint8_t>(count);
    out[2] = static_cast<std::uint8_t>(count >> 8);
    out[3] = static_cast<std::uint8_t>(count >> 16);
    out[4] = FastMode ? kKVRFastModeBit : 0;
    out[5] = static_cast<std::uint8_t>((IntervalCode & kKVRIntervalMask) | (TwoChannels ? kKVRTwoChannelsBit : 0) |
                                       ((static_cast<unsigned>(Range) & 3u) << kKVRRangeShift) |
                                       (FixedRange ? kKVRFixedRangeBit : 0));
    out[10] = ToClockByte(Minute);
    out[11] = ToClockByte(Hour);
    out[12] = ToClockByte(Day);
    out[13] = ToClockByte(Month);
    out[14] = static_cast<std::uint8_t>(Device >> 8);
    out[15] = static_cast<std::uint8_t>(Device);
    out[16] = KVRHeaderChecksum(out.data());
    for (std::size_t i = 0; i < Words.size(); ++i) {
        PutLE16(out.data() + kKVRRawHeaderSize + 2 * i, Words[i]);
    }
    return out;
}

}  // namespace velinta
