/*
 * Builds the KVR request frames and finds a data header among received bytes. FindDataHeader tries
 * each offset in turn. A candidate must pass a checksum, a word-count, an interval-code and a BCD
 * clock-field test. Anywhere but at the start, it must also be followed by a whole first block
 * whose checksum holds. The program frame packs its flags into the command byte, the measurement
 * settings into one byte, and two clock fields: the current time, then the start date or the
 * current time again.
 */
#include "core/protocol/kvr_frames.h"

#include <algorithm>

namespace velinta::kvr {
namespace {

// Writes the four clock bytes from `at` in minute, hour, day, month order; the caller keeps at + 3
// inside the frame.
void PutClock(std::array<std::uint8_t, kRequestLength> &frame, std::size_t at, const TClockBytes &clock) {
    frame[at] = clock.Minute;
    frame[at + 1] = clock.Hour;
    frame[at + 2] = clock.Day;
    frame[at + 3] = clock.Month;
}

// A clock byte whose masked value is two decimal digits in [low, high].
bool ClockDigitsIn(std::uint8_t masked, int low, int high) {
    // A nibble above 9 is no BCD digit: 0x5A fails, while 0x59 passes and reads as 59.
    if ((masked & 0x0F) > 9 || (masked >> 4) > 9) return false;
    const int value = FromBCD(masked);
    return value >= low && value <= high;
}

// The highest interval code a header may carry; a larger code makes the candidate implausible.
constexpr unsigned kLastIntervalCode = static_cast<unsigned>(TADCPeriod::apContinuous);

// The header the bytes hold, when it could be one.
std::optional<TKVRHeader> PlausibleDataHeader(std::span<const std::uint8_t, kKVRHeaderSize> bytes) {
    const TKVRHeader header = TKVRHeader::Decode(bytes);
    // The masks drop the high bits of the hour, day and month bytes, which are no part of their
    // BCD digits, before the range tests.
    const bool plausible = header.ChecksumValid && header.WordCount >= 1 &&
                           header.Measure.IntervalCode <= kLastIntervalCode &&
                           ClockDigitsIn(bytes[kKVRHeaderMinuteOffset], 0, 59) &&
                           ClockDigitsIn(bytes[kKVRHeaderHourOffset] & 0x3F, 0, 23) &&
                           ClockDigitsIn(bytes[kKVRHeaderDayOffset] & 0x3F, 1, 31) &&
                           ClockDigitsIn(bytes[kKVRHeaderMonthOffset] & 0x1F, 1, 12);
    return plausible ? std::optional<TKVRHeader>(header) : std::nullopt;
}

// The first block right behind a header at `at`, when it has come whole and its checksum holds.
bool FirstBlockFollows(std::span<const std::uint8_t> received, std::size_t at, std::uint32_t words) {
    // The first block holds min(2 × words, block payload) bytes; for example, 100 words give 200
    // payload bytes and then one checksum byte.
    const std::size_t payload = std::min<std::size_t>(2 * static_cast<std::size_t>(words), kBlockPayload);
    const std::size_t from = at + kKVRHeaderSize;
    // A block that has not fully arrived counts as absent, so such a candidate is not yet
    // confirmed.
    if (received.size() < from + payload + 1) return false;
    return ByteSum8(received.subspan(from, payload)) == received[from + payload];
}

}  // namespace

std::optional<std::size_t> FindDataHeader(std::span<const std::uint8_t> received) {
    // The bound stops the scan before a candidate would run past the end; fewer bytes than one
    // header give nothing.
    for (std::size_t at = 0; at + kKVRHeaderSize <= received.size(); ++at) {
        const std::optional<TKVRHeader> header = PlausibleDataHeader(received.subspan(at).first<kKVRHeaderSize>());
        if (!header) continue;
        // A header at offset 0 is taken on its own. One found further in needs its first block,
        // since leftover bytes could pass the header tests by chance.
        if (at == 0 || FirstBlockFollows(received, at, header->WordCount)) return at;
    }
    return std::nullopt;
}

TClockBytes EncodeClockBytes(TDateTime value) {
    const DateTimeParts parts = DecodeDateTime(value);
    TClockBytes clock;
    clock.Minute = ToBCD(parts.minute);
    clock.Hour = ToBCD(parts.hour);
    // The year modulo 4 is packed into the day byte above its BCD digits.
    clock.Day = static_cast<std::uint8_t>(ToBCD(parts.day) | ((parts.year % 4) << kClockDayYearShift));
    clock.Month = ToBCD(parts.month);
    return clock;
}

std::array<std::uint8_t, kRequestLength> BuildGetDataFrame() {
    // Apart from the command byte, every byte of the data request stays zero.
    std::array<std::uint8_t, kRequestLength> frame{};
    frame[1] = kCommandGetData;
    return frame;
}

std::array<std::uint8_t, kRequestLength> BuildProgramFrame(TDateTime now, TDateTime StartDate, bool StartManual,
                                                           TADCRange Range, TADCPeriod Period,
                                                           std::int32_t ChannelsCount) {
    std::array<std::uint8_t, kRequestLength> frame{};
    std::uint8_t command = kCommandSetProgram;
    if (Period == TADCPeriod::apContinuous) command |= kProgramFlagContinuous;
    if (!StartManual) command |= kProgramFlagStartByDate;
    frame[1] = command;

    // The codes are cut to their bits: apContinuous stays 9, arAuto's 4 leaves the range bits clear.
    TKVRMeasure measure;
    measure.IntervalCode = static_cast<unsigned>(Period);
    // One channel gives false and two give true; only the low bit of ChannelsCount - 1 counts.
    measure.TwoChannels = ((ChannelsCount - 1) & 1) != 0;
    measure.RangeCode = static_cast<unsigned>(Range);
    measure.FixedRange = Range != TADCRange::arAuto;
    frame[2] = measure.Encode();

    const TClockBytes clock = EncodeClockBytes(now);
    PutClock(frame, 3, clock);
    // A manual start repeats the current clock in the start field.
    PutClock(frame, 7, StartManual ? clock : EncodeClockBytes(StartDate));
    return frame;
}

}  // namespace velinta::kvr
