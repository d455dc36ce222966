#include "core/protocol/kvr_frames.h"

namespace velinta::kvr {
namespace {

std::uint8_t ToBcd(int value) {
    return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

void PutClock(std::array<std::uint8_t, kRequestLength> &frame, std::size_t at, const TClockBytes &clock) {
    frame[at] = clock.Minute;
    frame[at + 1] = clock.Hour;
    frame[at + 2] = clock.Day;
    frame[at + 3] = clock.Month;
}

}  // namespace

std::uint8_t crc8(std::span<const std::uint8_t> Data) {
    std::uint8_t sum = 0;
    for (const std::uint8_t b : Data) {
        sum = static_cast<std::uint8_t>(sum + b);
    }
    return sum;
}

char ByteToChar(std::uint8_t value) {
    const bool printable = (value >= '0' && value <= '9') || (value >= 'A' && value <= 'Z') ||
                           (value >= 'a' && value <= 'z');
    return printable ? static_cast<char>(value) : '.';
}

std::string HexList(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

TClockBytes EncodeClockBytes(TDateTime value) {
    const DateTimeParts parts = DecodeDateTime(value);
    TClockBytes clock;
    clock.Minute = ToBcd(parts.minute);
    clock.Hour = ToBcd(parts.hour);
    clock.Day = static_cast<std::uint8_t>(ToBcd(parts.day) | ((parts.year % 4) << kDayYearShift));
    clock.Month = ToBcd(parts.month);
    return clock;
}

int DecodeClockMinute(std::uint8_t value) {
    return ((value >> 4) & 0x0F) * 10 + (value & 0x0F);
}

int DecodeClockHour(std::uint8_t value) {
    return ((value >> 4) & 0x03) * 10 + (value & 0x0F);
}

int DecodeClockDay(std::uint8_t value) {
    return ((value >> 4) & 0x03) * 10 + (value & 0x0F);
}

int DecodeClockMonth(std::uint8_t value) {
    return ((value >> 4) & 0x01) * 10 + (value & 0x0F);
}

std::array<std::uint8_t, kRequestLength> BuildGetDataFrame() {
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

    const auto rangeCode = static_cast<std::uint8_t>(Range);
    std::uint8_t measure = static_cast<std::uint8_t>(static_cast<std::uint8_t>(Period) & kMeasurePeriodMask);
    if (((ChannelsCount - 1) & 1) != 0) measure |= kMeasureTwoChannels;
    measure |= static_cast<std::uint8_t>((rangeCode & kMeasureRangeMask) << kMeasureRangeShift);
    if (Range != TADCRange::arAuto) measure |= kMeasureFixedRange;
    frame[2] = measure;

    const TClockBytes clock = EncodeClockBytes(now);
    PutClock(frame, 3, clock);
    PutClock(frame, 7, StartManual ? clock : EncodeClockBytes(StartDate));
    return frame;
}

std::uint32_t HeaderWordCount(std::span<const std::uint8_t> header) {
    const std::size_t at = kHeaderWordCountOffset;
    return static_cast<std::uint32_t>(header[at]) | (static_cast<std::uint32_t>(header[at + 1]) << 8) |
           (static_cast<std::uint32_t>(header[at + 2]) << 16);
}

}  // namespace velinta::kvr
