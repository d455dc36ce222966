/*
 * Builds a KVR recording word by word and turns it into the raw byte stream. AddSample, AddCharge
 * and AddDateMark append 16-bit words to Words. Header copies the plain fields into a TKVRHeader
 * whose word count is that of Words, and ToBytes puts the encoded header ahead of the words. A
 * date mark changes the word before it, so at least one word must already be there.
 */
#include "builders/kvr_raw_builder.h"

#include "core/common/errors.h"
#include "core/data/kvr_raw_format.h"
#include "core/data/le_bytes.h"

namespace velinta {

void TKVRRawRecording::AddSample(TADCRange range, int code) {
    // The range is masked to two bits and the code by kADCCodeMask, so values out of bounds wrap
    // instead of failing.
    Words.push_back(static_cast<std::uint16_t>((static_cast<unsigned>(range) & 3u) << kADCRangeShift |
                                               (static_cast<unsigned>(code) & kADCCodeMask)));
}

void TKVRRawRecording::AddCharge(std::uint16_t value) {
    // Masking with 0x3FFF keeps a charge from setting the date-mark bit 14: 0x4005 is stored as
    // 0x8005.
    Words.push_back(static_cast<std::uint16_t>(kKVRChargeBit | (value & 0x3FFF)));
}

void TKVRRawRecording::AddDateMark(int month, int day, int hour, int minute) {
    if (Words.empty()) {
        throw EAssertionFailed("A date mark follows a sample");
    }
    // Each of the two mark words holds two BCD bytes, the smaller unit in the low byte.
    Words.back() = static_cast<std::uint16_t>(Words.back() | kKVRDateMarkBit);
    Words.push_back(static_cast<std::uint16_t>(ToBCD(minute) | ToBCD(hour) << 8));
    Words.push_back(static_cast<std::uint16_t>(ToBCD(day) | ToBCD(month) << 8));
}

TKVRHeader TKVRRawRecording::Header() const {
    TKVRHeader h;
    h.First = First;
    h.WordCount = static_cast<std::uint32_t>(Words.size());
    h.FastMode = FastMode;
    h.Measure.IntervalCode = IntervalCode;
    h.Measure.TwoChannels = TwoChannels;
    h.Measure.RangeCode = static_cast<unsigned>(Range);
    h.Measure.FixedRange = FixedRange;
    h.Minute = Minute;
    h.Hour = Hour;
    h.Day = Day;
    h.Month = Month;
    h.Device = Device;
    return h;
}

Bytes TKVRRawRecording::ToBytes() const {
    const auto header = Header().Encode();
    Bytes out(header.begin(), header.end());
    // Each word takes two bytes after the header: 3 words give kKVRHeaderSize + 6 bytes.
    out.resize(kKVRHeaderSize + 2 * Words.size());
    for (std::size_t i = 0; i < Words.size(); ++i) {
        PutLE16(out.data() + kKVRHeaderSize + 2 * i, Words[i]);
    }
    return out;
}

}  // namespace velinta
