/*
 * Tests ReadKVRRAW, which reads a raw KVR download (the 17-byte header followed by 16-bit data
 * words) and takes the missing year from an ICalendarClock. TKVRRawRecording assembles the bytes.
 * A data word is a channel sample with a range code and a 10-bit ADC code, a charge word, or a
 * sample carrying a date mark followed by two clock words. Besides the channels and time axis, the
 * reader leaves a .kvr image in r.Meta. Helpers decode that image's program block and channel
 * counts or read it back with ReadKVR, and several tests require the read-back to match what was
 * displayed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>

#include "builders/kvr_raw_builder.h"
#include "core/common/errors.h"
#include "core/data/byte_source.h"
#include "core/data/kvr_format.h"
#include "core/data/kvr_raw_format.h"
#include "core/data/le_bytes.h"

namespace velinta {
namespace {

constexpr int kYear = 2023;  // not a leap year
// Every Load uses this fixed year unless a test passes its own clock. In 2023, 29 February does
// not exist.
const TFixedYearClock kClock(kYear);

// Builds a recording with a 1 s interval code, the 10 V range, a fixed start and device 0x0102.
// Tests then change fields or add words.
TKVRRawRecording Recording(bool twoChannels = true) {
    TKVRRawRecording r;
    r.TwoChannels = twoChannels;
    r.IntervalCode = static_cast<unsigned>(TADCPeriod::ap1s);
    r.Range = TADCRange::ar10V;
    r.Month = 3;
    r.Day = 9;
    r.Hour = 14;
    r.Minute = 5;
    r.Device = 0x0102;
    return r;
}

// Decodes for display (and repacks) with the fixed year.
std::unique_ptr<TLoadedRecord> Load(const Bytes &bytes, const ICalendarClock &clock = kClock) {
    TMemorySource in(bytes);
    return std::make_unique<TLoadedRecord>(ReadKVRRAW(in, clock));
}

std::vector<float> Vec(TSamples v) {
    std::vector<float> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i];
    return out;
}

TKVRPROGRAM ImageProgram(const TLoadedRecord &r) {
    const Bytes image = r.Meta.Data();
    // An image too short for the fixed header is reported as a test failure and a default block is
    // returned, so nothing is read past the buffer.
    if (image.size() < kKVRFixedHeaderSize) {
        ADD_FAILURE() << "image of " << image.size() << " bytes";
        return {};
    }
    // The program block follows the signature and version, at offset 8.
    return TKVRPROGRAM::Decode(image.data() + 8);
}

// The counts of the image's channel blocks: what was decoded for each channel, before padding.
std::pair<std::uint32_t, std::uint32_t> ImageChannelCounts(const TLoadedRecord &r) {
    const Bytes image = r.Meta.Data();
    const std::uint32_t n1 = GetLE32(image.data() + kKVRFixedHeaderSize);
    // Channel 2's count comes after channel 1's count and its n1 four-byte floats.
    return {n1, GetLE32(image.data() + kKVRFixedHeaderSize + 4 + 4 * std::size_t{n1})};
}

// Reads the repacked image back through the ordinary .kvr reader, so the tests can compare it with
// the download.
TLoadedRecord ReadImage(const TLoadedRecord &r) {
    const Bytes image = r.Meta.Data();
    TMemorySource in(image);
    return ReadKVR(in);
}

// --- data words ---------------------------------------------------------------

TEST(KVRRawFormat, ChannelSamplesAlternateAndChargeDoesNotCount) {
    TKVRRawRecording rec = Recording();
    // 0x0200 and 0x0201 are channel 1 on the 100 V range: (512 − 512) × 0.2 = 0 and (513 − 512) ×
    // 0.2 = 0.2. 0x1258 is channel 2 with range code 1 and code 0x258 = 600, so (600 − 512) × 0.02
    // = 1.76. The charge word 0x8200 does not advance the cycle, so 0x1200 is channel 2 again and
    // reads 0.
    rec.Words = {0x0200, 0x1258, 0x8200, 0x0201, 0x1200};
    const auto r = Load(rec.ToBytes());
    ASSERT_EQ(r->po.size(), 2u);
    EXPECT_EQ(r->po[0], 0.0f);
    EXPECT_FLOAT_EQ(r->po[1], 0.2f);
    ASSERT_EQ(r->po2.size(), 2u);
    EXPECT_EQ(r->po2[0], static_cast<float>(ADCValueToVX(0x1258)));
    EXPECT_FLOAT_EQ(r->po2[0], 1.76f);
    EXPECT_EQ(r->po2[1], 0.0f);
}

// The mark restarts the channel cycle but leaves the time axis alone: the axis runs from the
// header's start, as the saved .kvr image reads back.
TEST(KVRRawFormat, DateMarkRestartsAtChannelOneButTheAxisRunsFromTheStart) {
    TKVRRawRecording rec = Recording();
    // ch1, ch2, ch1 + mark (15 August 12:30), then ch1, ch2.
    rec.Words = {0x0201, 0x0202, 0x4203, 0x1230, 0x0815, 0x0204, 0x0205};
    const auto r = Load(rec.ToBytes());
    // After the mark the next word is channel 1 again, so 0x0204 gives po[2] = 0.8. po2 collects
    // 0.4 and 1.0 in arrival order and has 0 for the third sample.
    EXPECT_EQ(Vec(r->po), (std::vector<float>{0.2f, static_cast<float>(ADCValueToVX(0x0203)), 0.8f}));
    EXPECT_EQ(Vec(r->po2), (std::vector<float>{0.4f, 1.0f, 0.0f}));
    const TDateTime start = EncodeDate(kYear, 3, 9) + EncodeTime(14, 5, 0);
    ASSERT_EQ(r->da.size(), 3u);
    EXPECT_EQ(r->da[0], start);
    // Samples are 1 s apart from the header's start, so the third sits at +2 s regardless of the
    // mark's time.
    EXPECT_DOUBLE_EQ(r->da[2], start + 2.0 / 86400);
    EXPECT_EQ(r->Date, start);
}

TEST(KVRRawFormat, OneChannelStreamReadsZerosInChannelTwoWithoutStoringThem) {
    TKVRRawRecording rec = Recording(false);
    // 0x8300 is a charge word and is skipped. With one channel, every sample word goes to channel
    // 1.
    rec.Words = {0x0201, 0x0202, 0x8300, 0x0203};
    const auto r = Load(rec.ToBytes());
    EXPECT_EQ(r->po.size(), 3u);
    EXPECT_TRUE(r->NoChannel2);
    EXPECT_TRUE(r->po2.empty());
    EXPECT_EQ(Vec(ChannelSamples(*r, 1)), (std::vector<float>{0, 0, 0}));
    // The image holds the channels as decoded: channel 2 has no values.
    EXPECT_EQ(ImageChannelCounts(*r), std::make_pair(3u, 0u));
}

TEST(KVRRawFormat, TimeAxisAndDurationFollowThePeriod) {
    struct Case {
        bool fast;
        bool two;
        unsigned interval;
        std::size_t samples;
        float period;
        int seconds;
    } cases[] = {
        {false, false, 1, 7201, 1.0f, 7200}, {false, false, 0, 3, 0.5f, 1},   {false, true, 8, 31, 120.0f, 3600},
        {true, true, 9, 10001, 0.0006f, 6},  {false, false, 12, 50, 0.0f, 0}, {false, false, 1, 0, 1.0f, 0},
    };
    for (const Case &c : cases) {
        TKVRRawRecording rec = Recording(c.two);
        rec.FastMode = c.fast;
        rec.IntervalCode = c.interval;
        // Two channels need two sample words per time point, so the number of words doubles.
        for (std::size_t i = 0; i < c.samples * (c.two ? 2 : 1); ++i) rec.AddSample(TADCRange::ar1V, 512);
        const auto r = Load(rec.ToBytes());
        ASSERT_EQ(r->da.size(), c.samples);
        const TDateTime start = EncodeDate(kYear, 3, 9) + EncodeTime(14, 5, 0);
        if (c.samples > 0) {
            EXPECT_EQ(r->da.front(), start);
            // The last point is start + (samples − 1) × period. For example, 10001 fast
            // two-channel samples at 0.0006 s span 6 s, and code 12 has period 0, so every point
            // sits at the start.
            EXPECT_EQ(r->da.back(), start + static_cast<double>(c.samples - 1) * c.period / 86400);
        }
        EXPECT_EQ(r->DurHour * 3600 + r->DurMin * 60 + r->DurSec, c.seconds) << c.samples << " samples";
    }
}

// Every interval code the instrument can be programmed with reads as its period, on the time axis
// and in the image's program block.
TEST(KVRRawFormat, EveryIntervalCodeReadsItsPeriod) {
    const struct {
        unsigned code;
        double seconds;
    } cases[] = {{0, 0.5},  {1, 1.0},  {2, 2.0},   {3, 5.0}, {4, 10.0}, {5, 20.0},
                 {6, 30.0}, {7, 60.0}, {8, 120.0}, {9, 0.0}, {15, 0.0}};
    // Codes 9 and 15 are not programmable periods: they store interval 0 and give a zero axis
    // step.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        TKVRRawRecording rec = Recording(false);
        rec.IntervalCode = c.code;
        rec.AddSample(TADCRange::ar1V, 512);
        rec.AddSample(TADCRange::ar1V, 512);
        const auto r = Load(rec.ToBytes());
        EXPECT_EQ(ImageProgram(*r).Interval, c.seconds);
        ASSERT_EQ(r->da.size(), 2u);
        EXPECT_NEAR((r->da[1] - r->da[0]) * 86400, c.seconds, 1e-6);
    }
}

// Every range code reads as its limit: in the header (as the program block stores it), in a
// sample word (the volts of the top code and the largest range that occurred).
TEST(KVRRawFormat, EveryRangeCodeReadsItsLimit) {
    const struct {
        TADCRange range;
        double storedLimit;
        double realLimit;
        float topVolts;  // code 1023
    } cases[] = {
        {TADCRange::ar100V, 100.0, 100.0, 102.2f},
        {TADCRange::ar10V, 10.0, 10.0, 10.22f},
        {TADCRange::ar1V, 1.0, 1.0, 1.022f},
        {TADCRange::ar01V, 0.10000000149011612, 0.1, 0.1022f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.range));
        TKVRRawRecording rec = Recording(false);
        rec.Range = c.range;
        rec.AddSample(c.range, 1023);
        const auto r = Load(rec.ToBytes());
        const TKVRPROGRAM p = ImageProgram(*r);
        // The 0.1 V limit is stored as 0.1f widened to double (0.10000000149011612), while
        // RealLimit holds the double 0.1. The top code 1023 reads (1023 − 512) × step, e.g. 511 ×
        // 0.2 = 102.2 V.
        EXPECT_EQ(p.Limit, c.storedLimit);
        EXPECT_EQ(p.RealLimit, c.realLimit);
        ASSERT_EQ(r->po.size(), 1u);
        EXPECT_FLOAT_EQ(r->po[0], c.topVolts);
    }
}

TEST(KVRRawFormat, DatesTakeTheCurrentYear) {
    TKVRRawRecording rec = Recording();
    rec.Month = 2;
    rec.Day = 29;
    rec.Words = {0x0200};
    // The header carries no year, so 29 February loads with a 2024 clock and fails with the
    // date-encode message under 2023.
    EXPECT_EQ(Load(rec.ToBytes(), TFixedYearClock(2024))->Date, EncodeDate(2024, 2, 29) + EncodeTime(14, 5, 0));
    try {
        Load(rec.ToBytes(), TFixedYearClock(2023));
        FAIL() << "29 February 2023 accepted";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
}

// A recording over New Year's midnight: the marks of 1 January (which carry no year) must not
// send the axis back to the start of the year; download and saved image read the same times.
TEST(KVRRawFormat, StreamOverNewYearRunsOnIntoTheNextYear) {
    TKVRRawRecording rec = Recording(false);
    rec.IntervalCode = static_cast<unsigned>(TADCPeriod::ap30s);
    rec.Month = 12;
    rec.Day = 31;
    rec.Hour = 23;
    rec.Minute = 58;
    for (int i = 0; i < 8; ++i) {
        rec.AddSample(TADCRange::ar10V, 512 + i);
        // A mark follows each odd sample, one minute apart: minutes 59, 60, 61 and 62, where 60
        // and above become 1 January 00:00, 00:01 and 00:02.
        const int minute = 58 + (i + 1) / 2;  // a mark each minute, as the logger writes them
        if (i % 2 == 1) rec.AddDateMark(minute < 60 ? 12 : 1, minute < 60 ? 31 : 1, minute < 60 ? 23 : 0, minute % 60);
    }
    const auto r = Load(rec.ToBytes());
    const TDateTime start = EncodeDate(kYear, 12, 31) + EncodeTime(23, 58, 0);
    ASSERT_EQ(r->da.size(), 8u);
    // Eight samples are 30 s apart from 23:58:00. The last is 7 × 30 = 210 s later, at 00:01:30 in
    // the next year, and the duration is also 210 s.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(r->da[i], start + 30.0 * static_cast<double>(i) / 86400) << i;
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", r->da.back()), "01.01." + std::to_string(kYear + 1) + " 00:01:30");
    EXPECT_EQ(r->DurHour * 3600 + r->DurMin * 60 + r->DurSec, 210);

    // The image's program block holds only the start, yet reading it back must give the same eight
    // times.
    const TLoadedRecord back = ReadImage(*r);
    ASSERT_EQ(back.da.size(), r->da.size());
    for (std::size_t i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(back.da[i], r->da[i]) << i;
}

TEST(KVRRawFormat, InvalidClockBytesFailInHeaderAndDateMarks) {
    struct Case {
        const char *name;
        int month, day, hour, minute;  // header
        std::uint16_t mark1, mark2;    // 0 = no mark
        const char *message;
    } cases[] = {
        {"header month 13", 13, 1, 0, 0, 0, 0, "Invalid argument to date encode"},
        {"header month 0", 0, 1, 0, 0, 0, 0, "Invalid argument to date encode"},
        {"header day 31 April", 4, 31, 0, 0, 0, 0, "Invalid argument to date encode"},
        {"header hour 24", 1, 1, 24, 0, 0, 0, "Invalid argument to time encode"},
        {"header minute 60", 1, 1, 0, 60, 0, 0, "Invalid argument to time encode"},
        {"mark 29 February", 1, 1, 0, 0, 0x1230, 0x0229, "Invalid argument to date encode"},
        {"mark day 0", 1, 1, 0, 0, 0x1230, 0x0800, "Invalid argument to date encode"},
        {"mark minute 75", 1, 1, 0, 0, 0x1275, 0x0815, "Invalid argument to time encode"},
    };
    // Each case breaks one header field or one mark, and loading must throw exactly that case's
    // message.
    for (const Case &c : cases) {
        TKVRRawRecording rec = Recording();
        rec.Month = c.month;
        rec.Day = c.day;
        rec.Hour = c.hour;
        rec.Minute = c.minute;
        rec.Words = {0x0200, 0x0200};
        // A sample with the mark bit comes first, then the hour-minute word and the month-day
        // word, then one more sample.
        if (c.mark1 != 0) rec.Words = {0x4200, c.mark1, c.mark2, 0x0200};
        try {
            Load(rec.ToBytes());
            ADD_FAILURE() << c.name << " accepted";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
}

// --- ragged tails: keep what was read, invent nothing -------------------------

TEST(KVRRawFormat, StreamShorterThanItsHeaderIsRefused) {
    TKVRRawRecording rec = Recording();
    const Bytes full = rec.ToBytes();
    // A 17-byte header is needed, so 0, 1, 14 and 16 bytes must each fail with EReadError.
    for (std::size_t size : {0, 1, 14, 16}) {
        EXPECT_THROW(Load(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size))), EReadError) << size;
    }
    // Exactly the header and no words give an empty record with zero duration and an image with no
    // channel-1 values.
    const auto empty = Load(full);
    EXPECT_TRUE(empty->po.empty());
    EXPECT_EQ(empty->DurHour + empty->DurMin + empty->DurSec, 0);
    EXPECT_EQ(ReadImage(*empty).po.size(), 0u);
}

TEST(KVRRawFormat, OddLastByteAndCutDateMarkAreIgnored) {
    struct Case {
        const char *name;
        std::vector<std::uint16_t> words;
        bool oddByte;
        std::vector<float> ch1;
    } cases[] = {
        {"odd byte", {0x0201, 0x0202}, true, {0.2f}},
        {"mark bit in the last word", {0x0201, 0x0202, 0x4203}, false, {0.2f, 0.6f}},
        {"mark with one word", {0x0201, 0x0202, 0x4203, 0x1230}, false, {0.2f, 0.6f}},
        {"mark with one word and a byte", {0x0201, 0x0202, 0x4203, 0x1230}, true, {0.2f, 0.6f}},
        {"charge with mark bit at the end", {0x0201, 0xC000}, false, {0.2f}},
    };
    for (const Case &c : cases) {
        TKVRRawRecording rec = Recording();
        rec.Words = c.words;
        Bytes bytes = rec.ToBytes();
        // A single trailing byte cannot form a word and must be dropped.
        if (c.oddByte) bytes.push_back(0x55);
        const auto r = Load(bytes);
        // A mark without both clock words is dropped, while its sample stays (0.6 from 0x4203). A
        // trailing charge word with the mark bit adds nothing.
        ASSERT_EQ(r->po.size(), c.ch1.size()) << c.name;
        for (std::size_t i = 0; i < c.ch1.size(); ++i) EXPECT_FLOAT_EQ(r->po[i], c.ch1[i]) << c.name;
        // No date mark was taken: the axis starts at the header's date.
        EXPECT_EQ(r->da[0], r->Date) << c.name;
        const TLoadedRecord image = ReadImage(*r);
        // The repacked image must read back the same channel-1 values.
        EXPECT_EQ(Vec(image.po), Vec(r->po)) << c.name;
    }
}

TEST(KVRRawFormat, AnnouncedWordCountDoesNotDecideTheLength) {
    TKVRRawRecording rec = Recording(false);
    rec.Words = {0x0201, 0x0202};
    Bytes bytes = rec.ToBytes();
    // Bytes 1..3 announce the word count. The reader must go by the bytes actually present, two
    // words here.
    bytes[1] = bytes[2] = bytes[3] = 0xFF;  // 16,777,215 words announced
    const auto r = Load(bytes);
    EXPECT_EQ(r->po.size(), 2u);
}

// --- the .kvr image -------------------------------------------------------------

TEST(KVRRawRepack, ProgramBlockCarriesTheHeader) {
    struct Case {
        bool fast;
        std::uint8_t byte5;
        double interval, limit;
        std::uint8_t fixed;
        std::uint32_t channels;
    } cases[] = {
        {false, 0x93, 5.0, 100.0, 1, 2},
        {true, 0x03, 0.0003000000142492354, 100.0, 0, 1},
        {false, 0x61, 1.0, 0.10000000149011612, 0, 1},
        {false, 0x2C, 0.0, 10.0, 0, 1},
    };
    for (const Case &c : cases) {
        TKVRRawRecording rec = Recording();
        rec.FastMode = c.fast;
        // Each byte-5 value is split into the builder's fields: interval in bits 0..3, channel
        // flag in bit 4, range in bits 5..6, fixed flag in bit 7.
        rec.IntervalCode = c.byte5 & 0x0F;
        rec.TwoChannels = (c.byte5 & 0x10) != 0;
        rec.Range = static_cast<TADCRange>((c.byte5 >> 5) & 3);
        rec.FixedRange = (c.byte5 & 0x80) != 0;
        rec.Words = {0x0200};
        const auto r = Load(rec.ToBytes());
        const TKVRPROGRAM p = ImageProgram(*r);
        EXPECT_EQ(p.Device, 0x0102);
        EXPECT_EQ(p.DateValid, 1);
        EXPECT_EQ(p.Year, static_cast<std::uint32_t>(kYear));
        EXPECT_EQ(p.Month, 3u);
        EXPECT_EQ(p.Day, 9u);
        EXPECT_EQ(p.Hour, 14u);
        EXPECT_EQ(p.Minute, 5u);
        // Fast mode stores the step 0.0003f widened to double, and interval code 12 stores 0.
        EXPECT_EQ(p.Interval, c.interval) << int(c.byte5);
        EXPECT_EQ(p.FixedLimit, c.fixed) << int(c.byte5);
        EXPECT_EQ(p.Limit, c.limit) << int(c.byte5);
        EXPECT_EQ(p.Channels, c.channels) << int(c.byte5);
    }
}

TEST(KVRRawRepack, IntervalCode12ReadsBackAsFastPeriod) {
    TKVRRawRecording rec = Recording(false);
    rec.IntervalCode = 12;
    rec.Words = {0x0201, 0x0202, 0x0203};
    const auto r = Load(rec.ToBytes());
    // Code 12 has no period, so the displayed axis does not advance.
    EXPECT_EQ(r->da[0], r->da[2]);
    EXPECT_EQ(ImageProgram(*r).Interval, 0.0);
    const TLoadedRecord back = ReadImage(*r);
    // The image stores interval 0, which ReadKVR reads as the fast step, so two steps span 2 ×
    // 0.0003 s.
    EXPECT_NEAR(back.da[2] - back.da[0], 2 * static_cast<double>(0.0003f) / 86400, 1e-10);
}

TEST(KVRRawRepack, RealLimitIsTheLargestRangeAmongChannelSamples) {
    struct Case {
        std::vector<std::uint16_t> words;
        double realLimit;
    } cases[] = {
        {{0x1200, 0x2200, 0x3200}, 10.0},
        {{0x3200, 0x3200}, 0.10000000000000001},
        {{0x3200, 0x0200}, 100.0},
        {{0x8200, 0x8000}, 0.0},
        {{}, 0.0},
    };
    for (const Case &c : cases) {
        TKVRRawRecording rec = Recording();
        rec.Words = c.words;
        // RealLimit is the largest range limit among the sample words. Ranges 1, 2 and 3 give 10
        // V, a range-0 word lifts it to 100 V, and charge words alone or no words leave 0.
        EXPECT_EQ(ImageProgram(*Load(rec.ToBytes())).RealLimit, c.realLimit);
    }
}

TEST(KVRRawRepack, ChargeAndChannelsLandInTheirBlocks) {
    TKVRRawRecording rec = Recording();
    rec.Words = {0x0200, 0x1258, 0x8200, 0x0201};
    const auto r = Load(rec.ToBytes());
    const Bytes img = r->Meta.Data();
    // 88 header bytes, channel 1's count + 2 floats, channel 2's count + 1 float, the charge count
    // + 1 float and the comment length add up to 120 bytes.
    ASSERT_EQ(img.size(), 88u + 4 + 8 + 4 + 4 + 4 + 4 + 4);
    EXPECT_EQ(GetLE32(img.data() + 88), 2u);
    EXPECT_EQ(GetLE32(img.data() + 100), 1u);
    EXPECT_EQ(GetLE32(img.data() + 108), 1u);
    // The expected charge value is computed from the whole word 0x8200, charge bit included.
    EXPECT_EQ(std::bit_cast<float>(GetLE32(img.data() + 112)), static_cast<float>((0x8200 - 512) * 0.002 * 0.1));
    EXPECT_EQ(GetLE32(img.data() + 116), 0u);  // empty comment
}

// The marks take the clock's year too: 29 February exists in 2024 only.
TEST(KVRRawRepack, DateMarksTakeTheCurrentYear) {
    TKVRRawRecording rec = Recording(false);
    rec.Month = 1;
    rec.Day = 2;
    rec.Hour = 0;
    rec.Minute = 0;
    // A sample carrying a mark for 29 February 12:30 comes first, then one more channel-1 sample.
    // That gives two samples, with 100 V as the largest range.
    rec.Words = {0x4200, 0x1230, 0x0229, 0x0201};
    const auto r = Load(rec.ToBytes(), TFixedYearClock(2024));
    EXPECT_EQ(r->po.size(), 2u);
    EXPECT_EQ(ImageProgram(*r).RealLimit, 100.0);
    EXPECT_EQ(ImageProgram(*r).Device, 0x0102);
    try {
        Load(rec.ToBytes(), TFixedYearClock(2023));
        ADD_FAILURE() << "a mark of 29 February 2023 accepted";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
}

TEST(KVRRawRepack, ImageReadBackGivesTheDisplayedValuesBitForBit) {
    // The fixed seed makes the 3000-word stream the same on every run.
    std::mt19937 rng(12345);
    for (bool two : {false, true}) {
        TKVRRawRecording rec = Recording(two);
        for (int i = 0; i < 3000; ++i) {
            // About one word in 50 is a charge word and one in 50 a sample followed by a mark.
            // Days stay within 1..28, so every mark date exists in any month.
            const unsigned kind = rng() % 50;
            if (kind == 0) {
                rec.AddCharge(static_cast<std::uint16_t>(rng()));
            } else {
                rec.AddSample(static_cast<TADCRange>(rng() % 4), static_cast<int>(rng() % 1024));
                if (kind == 1) rec.AddDateMark(1 + rng() % 12, 1 + rng() % 28, rng() % 24, rng() % 60);
            }
        }
        const auto r = Load(rec.ToBytes());
        const TLoadedRecord back = ReadImage(*r);
        ASSERT_EQ(back.po.size(), r->po.size());
        ASSERT_EQ(back.po2.size(), r->po2.size());
        // The floats read back from the image must equal the displayed ones bit for bit.
        EXPECT_EQ(std::memcmp(back.po.data(), r->po.data(), 4 * r->po.size()), 0);
        EXPECT_EQ(std::memcmp(back.po2.data(), r->po2.data(), 4 * r->po2.size()), 0);
        EXPECT_EQ(back.Date, r->Date);
    }
}

}  // namespace
}  // namespace velinta
