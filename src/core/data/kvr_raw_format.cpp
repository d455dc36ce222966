#include "core/data/kvr_raw_format.h"

#include <algorithm>

#include "core/common/errors.h"
#include "core/data/adc.h"
#include "core/data/kvr_format.h"
#include "core/data/le_bytes.h"

namespace velinta {
namespace {

// Walks the data words once: channel samples with the channel they belong to
// (0 or 1), charge samples, and complete date marks. The walk is a template
// over the handlers so that the per-word work inlines into one loop.
template <class OnChannel, class OnCharge, class OnDateMark>
void WalkWords(std::span<const std::uint8_t> bytes, unsigned channels, OnChannel &&onChannel, OnCharge &&onCharge,
               OnDateMark &&onDateMark) {
    const std::uint8_t *p = bytes.data();
    const std::size_t words = bytes.size() / 2;  // an odd last byte is no word
    if (channels == 0) {
        channels = 1;
    }
    unsigned c = 0;
    std::size_t k = 0;
    while (k < words) {
        const std::uint16_t w = GetLE16(p + 2 * k);
        ++k;
        if (w & kKVRChargeBit) {
            onCharge(w);
        } else {
            onChannel(w, c == 0 ? 0u : 1u);
            if (++c == channels) {
                c = 0;
            }
        }
        if (w & kKVRDateMarkBit) {
            if (words - k < 2) {
                break;  // the mark is cut off by the end of the stream
            }
            onDateMark(GetLE16(p + 2 * k), GetLE16(p + 2 * k + 2));
            k += 2;
            c = 0;
        }
    }
}

struct TWordCounts {
    std::size_t Channel[2] = {0, 0};
    std::size_t Charge = 0;
};

TWordCounts CountWords(std::span<const std::uint8_t> bytes, unsigned channels) {
    TWordCounts n;
    WalkWords(
        bytes, channels, [&](std::uint16_t, unsigned ch) { ++n.Channel[ch]; }, [&](std::uint16_t) { ++n.Charge; },
        [](std::uint16_t, std::uint16_t) {});
    return n;
}

// A date mark: first word minute | hour << 8, second word day | month << 8.
TDateTime DateMarkDate(int year, std::uint16_t first, std::uint16_t second) {
    const auto minute = static_cast<std::uint8_t>(first & 0xFF);
    const auto hour = static_cast<std::uint8_t>(HIBYTE(first) & 0x3F);
    const auto day = static_cast<std::uint8_t>(second & 0x3F);
    const auto month = static_cast<std::uint8_t>(HIBYTE(second) & 0x1F);
    return EncodeClockDate(year, month, day, hour, minute);
}

float ChargeVolts(std::uint16_t w) { return static_cast<float>(ADCValueToV(w, TADCRange::ar01V)); }
float ChannelVolts(std::uint16_t w) { return static_cast<float>(ADCValueToVX(w)); }

}  // namespace

TDateTime EncodeClockDate(int year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute) {
    const TDateTime date = EncodeDate(year, ClockMonth(month), ClockDay(day));
    return date + EncodeTime(ClockHour(hour), ClockMinute(minute), 0);
}

TKVRRawHeader TKVRRawHeader::Decode(const std::uint8_t *bytes) {
    TKVRRawHeader h;
    h.WordCount = static_cast<std::uint32_t>(bytes[1]) | (static_cast<std::uint32_t>(bytes[2]) << 8) |
                  (static_cast<std::uint32_t>(bytes[3]) << 16);
    h.FastMode = (bytes[4] & kKVRFastModeBit) != 0;
    const std::uint8_t m = bytes[5];
    h.IntervalCode = m & kKVRIntervalMask;
    h.Channels = (m & kKVRTwoChannelsBit) ? 2 : 1;
    h.RangeCode = (m & kKVRRangeMask) >> kKVRRangeShift;
    h.FixedRange = (m & kKVRFixedRangeBit) != 0;
    h.Period = h.FastMode ? static_cast<float>(h.Channels) * kKVRFastPeriodPerChannel
                          : IntervalCodeSeconds(h.IntervalCode);
    h.Minute = bytes[10];
    h.Hour = bytes[11];
    h.Day = bytes[12];
    h.Month = bytes[13];
    h.Device = static_cast<std::uint16_t>(bytes[14] << 8 | bytes[15]);
    return h;
}

TKVRPROGRAM TKVRRAWFileFormat::ProgramFor(const TKVRRawHeader &header, int year) {
    TKVRPROGRAM program;
    program.Device = header.Device;
    program.DateValid = 1;
    program.Year = static_cast<std::uint32_t>(year);
    // The clock bytes are stored decoded; ParseStream2 refuses a date they cannot form.
    program.Month = static_cast<std::uint32_t>(ClockMonth(header.Month));
    program.Day = static_cast<std::uint32_t>(ClockDay(header.Day));
    program.Hour = static_cast<std::uint32_t>(ClockHour(header.Hour));
    program.Minute = static_cast<std::uint32_t>(ClockMinute(header.Minute));
    program.Interval = static_cast<double>(header.Period);
    program.FixedLimit = header.FixedRange ? 1 : 0;
    program.Limit = RangeLimitAsStored(header.RangeCode);
    program.RealLimit = 0;
    program.Channels = header.Channels;
    return program;
}

void TKVRRAWFileFormat::LoadFromStream(TMemoryStream &stream) { LoadFromStream2(stream); }

void TKVRRAWFileFormat::LoadFromFile(const std::string &fileName) { LoadFromFile2(fileName); }

void TKVRRAWFileFormat::LoadFromFile2(const std::string &fileName) {
    TMemoryStream stream(ReadWholeFile(fileName));
    LoadFromStream2(stream);
}

void TKVRRAWFileFormat::LoadFromStream2(TMemoryStream &stream) {
    // One reading of the clock for the whole load, so that the display and
    // the image agree even across New Year's midnight.
    const int year = FClock.CurrentYear();

    TLEReader in(stream.RemainingBytes());
    const TKVRRawHeader header = TKVRRawHeader::Decode(in.Take(kKVRRawHeaderSize, "the KVR header"));
    const TDateTime start = EncodeClockDate(year, header.Month, header.Day, header.Hour, header.Minute);

    stream.Seek(kKVRRawHeaderSize);
    const std::span<const std::uint8_t> data = stream.RemainingBytes();

    // Sized once from a counting walk, then filled in a second walk.
    const TWordCounts counts = CountWords(data, header.Channels);
    const std::size_t n1 = counts.Channel[0];
    TSampleVector ch1(n1);
    TSampleVector ch2(n1);  // channel 2 never outruns channel 1: each run starts with channel 1
    float *out[2] = {ch1.data(), ch2.data()};
    std::size_t filled[2] = {0, 0};
    TDateTime d = start;
    WalkWords(
        data, header.Channels, [&](std::uint16_t w, unsigned ch) { out[ch][filled[ch]++] = ChannelVolts(w); },
        [](std::uint16_t) {}, [&](std::uint16_t a, std::uint16_t b) { d = DateMarkDate(year, a, b); });
    std::fill(ch2.begin() + static_cast<std::ptrdiff_t>(filled[1]), ch2.end(), 0.0f);
    stream.Seek(stream.Size());

    TTimeVector axis(n1);
    FillTimeAxis(axis, d, header.Period);
    long long seconds = 0;
    if (n1 >= 1) {
        seconds = static_cast<long long>(static_cast<double>(n1 - 1) * static_cast<double>(header.Period));
    }

    RepackRAW(stream, year);

    po = std::move(ch1);
    po2 = std::move(ch2);
    da = std::move(axis);
    Date = start;
    SplitDuration(seconds, DurHour, DurMin, DurSec);
}

void TKVRRAWFileFormat::RepackRAW(TMemoryStream &stream) { RepackRAW(stream, FClock.CurrentYear()); }

void TKVRRAWFileFormat::RepackRAW(TMemoryStream &stream, int year) {
    stream.Seek(0);
    TLEReader in(stream.RemainingBytes());
    const TKVRRawHeader header = TKVRRawHeader::Decode(in.Take(kKVRRawHeaderSize, "the KVR header"));
    const TKVRPROGRAM program = ProgramFor(header, year);
    // The data words are parsed in place rather than copied into a stream of their own.
    const TKVRData data = ParseStream2(stream.RemainingBytes().subspan(kKVRRawHeaderSize), program);
    stream.Seek(stream.Size());

    RAW.Clear();
    data.SaveToStream(RAW);
}

TKVRData TKVRRAWFileFormat::ParseStream2(TMemoryStream &stream, const TKVRPROGRAM &program) {
    stream.Seek(0);
    TKVRData data = ParseStream2(stream.RemainingBytes(), program);
    stream.Seek(stream.Size());
    return data;
}

TKVRData TKVRRAWFileFormat::ParseStream2(std::span<const std::uint8_t> words, const TKVRPROGRAM &program) {
    TKVRData data;
    data.DeviceID = program.Device;
    data.IsValidDate = program.DateValid != 0;
    data.SubData = program;
    // Fields beyond any calendar value stay out of range after the narrowing.
    auto field = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 0xFFFF)); };
    const int year = field(program.Year);
    data.Date = EncodeDate(year, field(program.Month), field(program.Day)) +
                EncodeTime(field(program.Hour), field(program.Minute), 0);

    const TWordCounts counts = CountWords(words, program.Channels);
    data.Channel1.resize(counts.Channel[0]);
    data.Channel2.resize(counts.Channel[1]);
    data.Charge.resize(counts.Charge);
    float *out[2] = {data.Channel1.data(), data.Channel2.data()};
    std::size_t filled[2] = {0, 0};
    float *charge = data.Charge.data();
    std::uint16_t rangeBits = 0;  // range codes seen, one bit each
    WalkWords(
        words, program.Channels,
        [&](std::uint16_t w, unsigned ch) {
            rangeBits |= static_cast<std::uint16_t>(1u << ((w & kADCRangeMask) >> kADCRangeShift));
            out[ch][filled[ch]++] = ChannelVolts(w);
        },
        [&](std::uint16_t w) { *charge++ = ChargeVolts(w); },
        [&](std::uint16_t a, std::uint16_t b) { data.Date = DateMarkDate(year, a, b); });

    // The largest limit among the ranges that occurred (0 without channel samples).
    double largest = 0;
    for (unsigned code = 0; code < 4; ++code) {
        if (rangeBits & (1u << code)) {
            largest = std::max(largest, GetLimit(static_cast<std::uint16_t>(code << kADCRangeShift)));
        }
    }
    data.SubData.RealLimit = largest;
    return data;
}

}  // namespace velinta
