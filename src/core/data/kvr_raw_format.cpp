#include "core/data/kvr_raw_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/common/errors.h"
#include "core/common/memory_stream.h"
#include "core/data/adc.h"
#include "core/data/kvr_data.h"
#include "core/data/kvr_format.h"
#include "core/data/kvr_header.h"
#include "core/data/le_bytes.h"

namespace velinta {
namespace {

float ChargeVolts(std::uint16_t w) { return static_cast<float>(ADCValueToV(w, TADCRange::ar01V)); }
float ChannelVolts(std::uint16_t w) { return static_cast<float>(ADCValueToVX(w)); }

// A channel sample's volts depend on its code and range bits only: 4096 values, computed once by
// ChannelVolts itself, so that the table gives the very same floats.
constexpr std::size_t kChannelVoltsCount = (kADCRangeMask >> 2 | kADCCodeMask) + 1;
inline std::size_t ChannelVoltsIndex(std::uint16_t w) { return (w & kADCRangeMask) >> 2 | (w & kADCCodeMask); }

const std::array<float, kChannelVoltsCount> &ChannelVoltsTable() {
    static const std::array<float, kChannelVoltsCount> table = [] {
        std::array<float, kChannelVoltsCount> t{};
        for (unsigned range = 0; range < 4; ++range) {
            for (unsigned code = 0; code <= kADCCodeMask; ++code) {
                const auto w = static_cast<std::uint16_t>(range << kADCRangeShift | code);
                t[ChannelVoltsIndex(w)] = ChannelVolts(w);
            }
        }
        return t;
    }();
    return table;
}

// Turns data words into channel samples (alternating between the channels, 0 and 1), charge
// samples and date marks, fed in pieces of any size: a download in memory comes whole, a file in
// pieces. A word that announces a date mark is itself a sample; the two words after it are the
// mark (minute/hour, day/month), after which the next sample belongs to channel 1 again. A mark
// cut off by the end of the data is ignored, as is an odd last byte.
class TWordDecoder {
public:
    TWordDecoder(unsigned channels, int year, TDateTime date, float *ch1, float *ch2, float *charge)
        : FChannels(channels == 0 ? 1 : channels), FYear(year), FDate(date), FOut{ch1, ch2}, FCharge(charge) {}

    void Feed(std::span<const std::uint8_t> bytes) {
        std::size_t at = 0;
        if (FHaveOddByte && !bytes.empty()) {
            const std::uint8_t word[2] = {FOddByte, bytes[0]};
            Run(word, 1);
            FHaveOddByte = false;
            at = 1;
        }
        const std::size_t words = (bytes.size() - at) / 2;
        Run(bytes.data() + at, words);
        at += 2 * words;
        if (at < bytes.size()) {
            FOddByte = bytes[at];
            FHaveOddByte = true;
        }
    }

    std::size_t Count(unsigned channel) const { return FFilled[channel]; }
    std::size_t ChargeCount() const { return FCharged; }
    // The start, or the last complete date mark.
    TDateTime Date() const { return FDate; }
    // The range codes the channel samples used, one bit each.
    std::uint16_t RangeBits() const { return static_cast<std::uint16_t>(FRangeBits); }

private:
    // The state lives in locals for the loop: kept in the members, every store of a sample would
    // have to wait for the count it was stored by.
    void Run(const std::uint8_t *p, std::size_t words) {
        const float *volts = ChannelVoltsTable().data();
        float *const out0 = FOut[0];
        float *const out1 = FOut[1];
        std::size_t n0 = FFilled[0], n1 = FFilled[1], charged = FCharged;
        unsigned channel = FChannel, rangeBits = FRangeBits;
        int markWordsLeft = FMarkWordsLeft;
        const bool pairs = FChannels == 2;
        for (std::size_t k = 0; k < words; ++k) {
            // The usual stretch of a two-channel recording: four pairs of plain samples tested
            // for flags with one look at their 16 bytes, then taken channel 1, channel 2, ...
            if constexpr (std::endian::native == std::endian::little) {
                if (pairs && channel == 0 && markWordsLeft == 0 && k + kRunWords <= words) {
                    std::uint64_t head = 0, tail = 0;
                    std::memcpy(&head, p + 2 * k, sizeof head);
                    std::memcpy(&tail, p + 2 * k + sizeof head, sizeof tail);
                    if (((head | tail) & kFlagBitsOfFourWords) == 0) {
                        for (std::size_t j = 0; j < kRunWords; j += 2) {
                            const std::uint16_t a = GetLE16(p + 2 * (k + j));
                            const std::uint16_t b = GetLE16(p + 2 * (k + j) + 2);
                            rangeBits |= 1u << ((a & kADCRangeMask) >> kADCRangeShift) |
                                         1u << ((b & kADCRangeMask) >> kADCRangeShift);
                            out0[n0++] = volts[ChannelVoltsIndex(a)];
                            out1[n1++] = volts[ChannelVoltsIndex(b)];
                        }
                        k += kRunWords - 1;
                        continue;
                    }
                }
            }
            // A pair of plain samples, channel 1 then channel 2, taken in one step.
            if (pairs && channel == 0 && markWordsLeft == 0 && k + 1 < words) {
                const std::uint16_t a = GetLE16(p + 2 * k);
                const std::uint16_t b = GetLE16(p + 2 * k + 2);
                if (((a | b) & (kKVRChargeBit | kKVRDateMarkBit)) == 0) {
                    rangeBits |=
                        1u << ((a & kADCRangeMask) >> kADCRangeShift) | 1u << ((b & kADCRangeMask) >> kADCRangeShift);
                    out0[n0++] = volts[ChannelVoltsIndex(a)];
                    out1[n1++] = volts[ChannelVoltsIndex(b)];
                    ++k;
                    continue;
                }
            }
            const std::uint16_t w = GetLE16(p + 2 * k);
            if (markWordsLeft != 0) {
                if (--markWordsLeft == 1) {
                    FMarkFirst = w;
                } else {
                    FDate = FMarks.Date(FYear, FMarkFirst, w);
                    channel = 0;
                }
                continue;
            }
            if ((w & kKVRChargeBit) == 0) {
                rangeBits |= 1u << ((w & kADCRangeMask) >> kADCRangeShift);
                // Channel 1 takes the first sample of a run; every later one of the run is channel 2's.
                const bool second = channel != 0;
                *(second ? out1 + n1 : out0 + n0) = volts[ChannelVoltsIndex(w)];
                n0 += !second;
                n1 += second;
                channel = channel + 1 == FChannels ? 0 : channel + 1;
            } else {
                if (FCharge != nullptr) FCharge[charged] = ChargeVolts(w);
                ++charged;
            }
            if (w & kKVRDateMarkBit) markWordsLeft = kDateMarkWords;
        }
        FFilled[0] = n0;
        FFilled[1] = n1;
        FCharged = charged;
        FChannel = channel;
        FRangeBits = rangeBits;
        FMarkWordsLeft = markWordsLeft;
    }

    static constexpr int kDateMarkWords = 2;
    // Eight words, whose charge and mark bits one mask over two 64-bit loads tests at once.
    static constexpr std::size_t kRunWords = 8;
    static constexpr std::uint64_t kFlagBitsOfFourWords = 0xC000C000C000C000ull;
    static_assert((kFlagBitsOfFourWords & 0xFFFF) == (kKVRChargeBit | kKVRDateMarkBit));

    // A date mark: first word minute | hour << 8, second word day | month << 8 (clock bytes).
    // A recording marks the date every few dozen words, mostly with the day and the time of the
    // previous mark: each half is encoded (and checked) once per new value.
    class TMarkDates {
    public:
        TDateTime Date(int year, std::uint16_t first, std::uint16_t second) {
            // The clock decoders ignore the spare bits above each field.
            if (!FHaveDay || second != FSecond) {
                FDay = EncodeDate(year, DecodeClockMonth(HIBYTE(second)),
                                  DecodeClockDay(static_cast<std::uint8_t>(second)));
                FSecond = second;
                FHaveDay = true;
            }
            if (!FHaveTime || first != FFirst) {
                FTime = TimeOfDay(DecodeClockHour(HIBYTE(first)), DecodeClockMinute(static_cast<std::uint8_t>(first)));
                FFirst = first;
                FHaveTime = true;
            }
            return FDay + FTime;
        }

    private:
        // EncodeTime(hour, minute, 0), from a table that EncodeTime itself filled; an impossible
        // time still goes to EncodeTime, for its error.
        static TDateTime TimeOfDay(int hour, int minute) {
            constexpr int kHours = 24, kMinutes = 60;
            static const std::array<TDateTime, kHours *kMinutes> table = [] {
                std::array<TDateTime, kHours * kMinutes> t{};
                for (int h = 0; h < kHours; ++h) {
                    for (int m = 0; m < kMinutes; ++m)
                        t[static_cast<std::size_t>(h * kMinutes + m)] = EncodeTime(h, m, 0);
                }
                return t;
            }();
            if (hour < 0 || hour >= kHours || minute < 0 || minute >= kMinutes) return EncodeTime(hour, minute, 0);
            return table[static_cast<std::size_t>(hour * kMinutes + minute)];
        }

        TDateTime FDay = 0, FTime = 0;
        std::uint16_t FFirst = 0, FSecond = 0;
        bool FHaveDay = false, FHaveTime = false;
    };

    const unsigned FChannels;
    const int FYear;
    TDateTime FDate;
    float *FOut[2];
    float *FCharge;
    std::size_t FFilled[2] = {0, 0};
    std::size_t FCharged = 0;
    unsigned FChannel = 0;
    unsigned FRangeBits = 0;
    int FMarkWordsLeft = 0;
    std::uint16_t FMarkFirst = 0;
    TMarkDates FMarks;
    std::uint8_t FOddByte = 0;
    bool FHaveOddByte = false;
};

// Decodes every remaining word of `in` into a recording under `program`. The arrays are sized
// for the most samples the words could hold, which costs address space only (the allocator
// neither zero-fills nor touches them), and cut to what was decoded. With `chargeCount` the charge
// samples are only counted, into it (the display does not show them; the saved image makes them
// again).
TKVRData DecodeWords(TByteSource &in, const TKVRPROGRAM &program, int year, TDateTime date,
                     std::size_t *chargeCount = nullptr) {
    constexpr std::size_t kPiece = TFileSource::kPieceSize;
    const std::size_t most = in.Remaining() / 2;
    TKVRData data;
    data.DeviceID = program.Device;
    data.IsValidDate = program.DateValid != 0;
    data.SubData = program;
    data.Channel1.resize(most);
    data.Channel2.resize(program.Channels >= 2 ? most : 0);
    data.Charge.resize(chargeCount != nullptr ? 0 : most);
    TWordDecoder decoder(program.Channels, year, date, data.Channel1.data(), data.Channel2.data(),
                         chargeCount != nullptr ? nullptr : data.Charge.data());
    for (auto piece = in.Next(kPiece); !piece.empty(); piece = in.Next(kPiece)) decoder.Feed(piece);
    data.Channel1.resize(decoder.Count(0));
    data.Channel2.resize(decoder.Count(1));
    if (chargeCount != nullptr) {
        *chargeCount = decoder.ChargeCount();
    } else {
        data.Charge.resize(decoder.ChargeCount());
    }
    data.Date = decoder.Date();

    // The largest limit among the ranges that occurred (0 without channel samples).
    double largest = 0;
    for (unsigned code = 0; code < 4; ++code) {
        if (decoder.RangeBits() & (1u << code)) {
            largest = std::max(largest, GetLimit(static_cast<std::uint16_t>(code << kADCRangeShift)));
        }
    }
    data.SubData.RealLimit = largest;
    return data;
}

// Reads a source through and keeps every byte read, piece by piece: the words are decoded while
// the piece just copied is still in the caches, instead of in a second pass over the whole copy.
class TKeepingSource final : public TByteSource {
public:
    TKeepingSource(TByteSource &in, TByteVector &kept) : FIn(in), FKept(kept) {
        FKept.clear();
        FKept.reserve(in.Remaining());
    }
    std::size_t Position() const override { return FIn.Position(); }
    std::size_t Remaining() const override { return FIn.Remaining(); }
    void ReadInto(void *dest, std::size_t count, const char *what) override {
        FIn.ReadInto(dest, count, what);
        const auto *bytes = static_cast<const std::uint8_t *>(dest);
        FKept.insert(FKept.end(), bytes, bytes + count);
    }
    // Read straight into the kept bytes: a file's piece is copied once.
    std::span<const std::uint8_t> Next(std::size_t max) override {
        const std::size_t at = FKept.size();
        FKept.resize(at + std::min(max, Remaining()));
        FKept.resize(at + FIn.NextInto(FKept.data() + at, FKept.size() - at));
        return std::span<const std::uint8_t>(FKept).subspan(at);
    }
    std::size_t NextInto(std::uint8_t *dest, std::size_t max) override {
        const std::span<const std::uint8_t> piece = Next(max);
        if (!piece.empty()) std::memcpy(dest, piece.data(), piece.size());
        return piece.size();
    }
    std::span<const std::uint8_t> Rest(Bytes &) override {
        const std::size_t at = FKept.size();
        while (!Next(Remaining()).empty()) {
        }
        return std::span<const std::uint8_t>(FKept).subspan(at);
    }

private:
    TByteSource &FIn;
    TByteVector &FKept;
};

// The program block the image carries for a header.
TKVRPROGRAM ProgramFor(const TKVRHeader &header, int year) {
    TKVRPROGRAM program;
    program.Device = header.Device;
    program.DateValid = 1;
    program.Year = static_cast<std::uint32_t>(year);
    program.Month = static_cast<std::uint32_t>(header.Month);
    program.Day = static_cast<std::uint32_t>(header.Day);
    program.Hour = static_cast<std::uint32_t>(header.Hour);
    program.Minute = static_cast<std::uint32_t>(header.Minute);
    program.Interval = static_cast<double>(header.Period());
    program.FixedLimit = header.Measure.FixedRange ? 1 : 0;
    program.Limit = RangeLimitAsStored(header.Measure.RangeCode);
    program.RealLimit = 0;
    program.Channels = header.Measure.Channels();
    return program;
}

}  // namespace

TLoadedRecord ReadKVRRAW(TByteSource &in, const ICalendarClock &clock) {
    std::uint8_t bytes[kKVRHeaderSize];
    in.ReadInto(bytes, sizeof bytes, "the KVR header");
    return ReadKVRDownload(TKVRHeader::Decode(bytes), in, clock);
}

// One pass over the words gives the display and the size of the .kvr image, whose channel blocks
// are the display's channels before channel 2 is padded to channel 1's length. The words are kept,
// not the image: it is produced from them again when it is saved.
TLoadedRecord ReadKVRDownload(const TKVRHeader &header, TByteSource &words, const ICalendarClock &clock) {
    // One reading of the clock for the whole load, so that the display and the image agree even
    // across New Year's midnight.
    const int year = clock.CurrentYear();
    const TKVRPROGRAM program = ProgramFor(header, year);
    // The start by the rule of the .kvr reader, from the block the image stores: the saved file
    // reads back the same date, and fails on the same dates (fields decoded from clock bytes never
    // reach its 16-bit limit).
    const TDateTime start = KVRProgramStart(program);

    TByteVector kept;
    TKeepingSource in(words, kept);
    std::size_t charge = 0;
    TKVRData data = DecodeWords(in, program, year, start, &charge);
    const std::size_t imageSize = data.ImageSize() + sizeof(float) * charge;

    // Timed from the start, as the saved .kvr image reads back: the date marks only restart the
    // channel cycle, so a download and its saved file show the same times.
    TLoadedRecord loaded = KVRRecord(std::move(data.Channel1), std::move(data.Channel2), start, header.Period());
    loaded.Download = true;
    loaded.Meta.AssignKVRImage(std::move(kept), header, year, imageSize);
    loaded.Filter = "Файлы данных КВР|*.kvr|Все файлы|*.*";
    loaded.DefaultExt = "kvr";
    return loaded;
}

Bytes KVRImage(const TKVRHeader &header, int year, std::span<const std::uint8_t> words) {
    const TKVRPROGRAM program = ProgramFor(header, year);
    TMemorySource in(words);
    const TKVRData data = DecodeWords(in, program, year, KVRProgramStart(program));
    TMemoryStream image;
    data.SaveToStream(image);
    return std::move(image.Data());
}

}  // namespace velinta
