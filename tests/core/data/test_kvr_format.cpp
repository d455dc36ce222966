/*
 * Tests the .kvr container in both directions. TKVRData::SaveToStream writes a signature, a 32-bit
 * version, the program block at offset 8 and a shunt double at 80. Counted blocks of little-endian
 * floats follow for channel 1, channel 2 and charge, then a counted comment. ReadKVR parses such
 * an image from a TMemorySource into a TLoadedRecord. Most tests build data with the helpers,
 * serialize it and read it back, covering layout, bit-exact floats, channel 2 length, period
 * snapping, time axis, duration, date checks and truncated or inflated files.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/common/errors.h"
#include "core/data/byte_source.h"
#include "core/data/kvr_data.h"
#include "core/data/kvr_format.h"
#include "core/data/le_bytes.h"

namespace velinta {
namespace {

// Fills every field the layout test reads with a distinct nonzero value, so a field written at the
// wrong offset shows up. Only the interval varies between tests.
TKVRPROGRAM Program(double interval = 1.0) {
    TKVRPROGRAM p;
    p.Device = 0x0102;
    p.DateValid = 1;
    p.Year = 2024;
    p.Month = 3;
    p.Day = 9;
    p.Hour = 14;
    p.Minute = 5;
    p.Interval = interval;
    p.FixedLimit = 1;
    p.Limit = 10;
    p.RealLimit = 1;
    p.Channels = 2;
    return p;
}

TSampleVector Floats(std::initializer_list<float> values) { return TSampleVector(values); }

// Serializes into a fresh memory stream, so the image starts at offset 0 of the returned bytes.
Bytes Image(const TKVRData &data) {
    TMemoryStream s;
    data.SaveToStream(s);
    return s.Data();
}

TLoadedRecord Read(const Bytes &bytes) {
    TMemorySource in(bytes);
    return ReadKVR(in);
}

// Copies a sample series element by element into a std::vector, so whole series compare with
// EXPECT_EQ and print on failure.
std::vector<float> Vec(TSamples v) {
    std::vector<float> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i];
    return out;
}

// --- the program block and the writer ---------------------------------------

TEST(KVRProgramBlock, FieldsSitAtTheirLittleEndianOffsets) {
    std::uint8_t b[kKVRProgramSize];
    // Prefilling with 0xEE shows that Encode writes every byte of the block, reserved ones
    // included.
    std::memset(b, 0xEE, sizeof b);
    Program(0.5).Encode(b);
    // Device 0x0102 is stored low byte first.
    EXPECT_EQ(b[0], 0x02);
    EXPECT_EQ(b[1], 0x01);
    EXPECT_EQ(b[2], 0);  // reserved bytes are written as zeros
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(GetLE32(b + 8), 2024u);
    EXPECT_EQ(GetLE32(b + 12), 3u);
    EXPECT_EQ(GetLE32(b + 16), 9u);
    EXPECT_EQ(GetLE32(b + 20), 14u);
    EXPECT_EQ(GetLE32(b + 24), 5u);
    EXPECT_EQ(GetLEDouble(b + 32), 0.5);
    EXPECT_EQ(b[40], 1);
    EXPECT_EQ(GetLEDouble(b + 48), 10.0);
    EXPECT_EQ(GetLEDouble(b + 56), 1.0);
    EXPECT_EQ(GetLE32(b + 64), 2u);
    for (int i : {2, 3, 5, 6, 7, 28, 29, 30, 31, 41, 47, 68, 71}) EXPECT_EQ(b[i], 0) << "reserved byte " << i;

    // Decoding and re-encoding must reproduce the block byte for byte.
    const TKVRPROGRAM back = TKVRPROGRAM::Decode(b);
    std::uint8_t again[kKVRProgramSize];
    back.Encode(again);
    EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
}

TEST(KVRDataWriter, WritesHeaderCountsValuesAndEmptyComment) {
    TKVRData data;
    data.SubData = Program();
    data.Shunt = 0.25;
    data.Channel1 = Floats({1.5f, -2.0f});
    data.Channel2 = Floats({3.0f});
    data.Charge = Floats({0.125f, 0.5f, 7.0f});
    const Bytes b = Image(data);

    ASSERT_EQ(b.size(), data.ImageSize());
    // There are 88 bytes before the first count. Then come count + 2 floats, count + 1 float,
    // count + 3 floats and the comment length, 128 bytes in all.
    ASSERT_EQ(b.size(), 88u + 4 + 8 + 4 + 4 + 4 + 12 + 4);
    EXPECT_EQ((Bytes{b.begin(), b.begin() + 4}), (Bytes{0x4C, 0x4F, 0x47, 0x00}));
    // The 32-bit field after the signature is written as 2.
    EXPECT_EQ(GetLE32(b.data() + 4), 2u);
    EXPECT_EQ(GetLE16(b.data() + 8), 0x0102);
    EXPECT_EQ(GetLEDouble(b.data() + 80), 0.25);
    EXPECT_EQ(GetLE32(b.data() + 88), 2u);
    EXPECT_EQ(std::bit_cast<float>(GetLE32(b.data() + 92)), 1.5f);
    EXPECT_EQ(std::bit_cast<float>(GetLE32(b.data() + 96)), -2.0f);
    EXPECT_EQ(GetLE32(b.data() + 100), 1u);
    EXPECT_EQ(GetLE32(b.data() + 108), 3u);
    EXPECT_EQ(GetLE32(b.data() + 124), 0u);  // comment length, nothing after it
}

TEST(KVRDataWriter, AppendsAtTheStreamPosition) {
    TKVRData data;
    data.SubData = Program();
    TMemoryStream s;
    s.Write("xyz", 3);
    data.SaveToStream(s);
    // The image goes after the three bytes already in the stream, so its first byte lands at index
    // 3.
    ASSERT_EQ(s.Size(), 3 + data.ImageSize());
    EXPECT_EQ(s.Data()[3], 0x4C);
}

// --- the reader ---------------------------------------------------------------

TEST(KVRFileFormat, RoundTripKeepsChannelValuesBitForBit) {
    TKVRData data;
    data.SubData = Program();
    // Negative zero, a denormal and a NaN with a payload survive only if the bits are copied.
    // Float == would equate the two zeros and reject every NaN, so the checks use memcmp.
    const float unusual[] = {0.0f,
                             -0.0f,
                             std::numeric_limits<float>::denorm_min(),
                             -102.4f,
                             0.0176f,
                             std::numeric_limits<float>::max(),
                             std::bit_cast<float>(0x7FC01234u)};
    for (float f : unusual) {
        data.Channel1.push_back(f);
        data.Channel2.push_back(-f);
    }
    const TLoadedRecord r = Read(Image(data));
    ASSERT_EQ(r.po.size(), data.Channel1.size());
    ASSERT_EQ(r.po2.size(), data.Channel1.size());
    EXPECT_EQ(std::memcmp(r.po.data(), data.Channel1.data(), 4 * r.po.size()), 0);
    EXPECT_EQ(std::memcmp(r.po2.data(), data.Channel2.data(), 4 * r.po2.size()), 0);
}

struct ChannelTwoCase {
    const char *name;
    std::vector<float> channel2;
    std::vector<float> expected;
};

class KVRChannelTwoLength : public ::testing::TestWithParam<ChannelTwoCase> {};

TEST_P(KVRChannelTwoLength, IsMadeAsLongAsChannelOne) {
    TKVRData data;
    data.SubData = Program();
    data.Channel1 = Floats({1, 2, 3});
    // Channel 1 has three values and channel 2 is set empty, longer, shorter or equal. The two
    // charge values must not affect any length.
    data.Channel2.assign(GetParam().channel2.begin(), GetParam().channel2.end());
    data.Charge = Floats({9, 9});
    const TLoadedRecord r = Read(Image(data));
    EXPECT_EQ(Vec(r.po), (std::vector<float>{1, 2, 3}));
    // ChannelSamples(r, 1) must give channel 2 cut or zero-padded to channel 1's three values, as
    // the expected lists show.
    EXPECT_EQ(Vec(ChannelSamples(r, 1)), GetParam().expected);
    // The time axis has one point per channel-1 value, whatever channel 2 and charge hold.
    EXPECT_EQ(r.da.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Cases, KVRChannelTwoLength,
                         ::testing::Values(ChannelTwoCase{"OneChannel", {}, {0, 0, 0}},
                                           ChannelTwoCase{"Longer", {4, 5, 6, 7, 8}, {4, 5, 6}},
                                           ChannelTwoCase{"Shorter", {4}, {4, 0, 0}},
                                           ChannelTwoCase{"Equal", {4, 5, 6}, {4, 5, 6}}),
                         [](const auto &info) { return std::string(info.param.name); });

struct PeriodCase {
    const char *name;
    double interval;
    float period;
};

class KVRPeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(KVRPeriodTest, SnapsToAProgrammablePeriodOrReadsAsFastMode) {
    // The float period is compared exactly. An interval within 1e-11 of 0.5, 30 or 120 snaps to
    // it. 0.5 + 1e-9, zero, 7 s and NaN all read as the fast step 0.0003, and 0.0006 is kept as
    // twice that step.
    EXPECT_EQ(KVRPeriodOf(GetParam().interval), GetParam().period);
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, KVRPeriodTest,
    ::testing::Values(PeriodCase{"HalfSecond", 0.5, 0.5f}, PeriodCase{"HalfSecondWithinEpsilon", 0.5 + 1e-12, 0.5f},
                      PeriodCase{"HalfSecondBeyondEpsilon", 0.5 + 1e-9, 0.0003f},
                      PeriodCase{"JustBelow120Seconds", 120 - 1e-11, 120.0f}, PeriodCase{"ThirtySeconds", 30, 30.0f},
                      PeriodCase{"TwiceTheFastStep", 0.0006, 0.0006f},
                      PeriodCase{"TwiceTheFastStepAsFloat", static_cast<double>(2 * 0.0003f), 2 * 0.0003f},
                      PeriodCase{"FastStepAsFloat", 0.0003000000142492354, 0.0003f}, PeriodCase{"Zero", 0, 0.0003f},
                      PeriodCase{"SevenSeconds", 7, 0.0003f}, PeriodCase{"NotANumber", std::nan(""), 0.0003f}),
    [](const ::testing::TestParamInfo<PeriodCase> &info) { return std::string(info.param.name); });

TEST(KVRFileFormat, TimeAxisStartsAtTheProgramDate) {
    TKVRData data;
    // 0.5 + 1e-12 snaps to 0.5 s, as in the period cases.
    data.SubData = Program(0.5 + 1e-12);
    data.Channel1 = Floats({1, 2, 3});
    const TLoadedRecord r = Read(Image(data));
    const TDateTime start = EncodeDate(2024, 3, 9) + EncodeTime(14, 5, 0);
    EXPECT_EQ(r.Date, start);
    ASSERT_EQ(r.da.size(), 3u);
    EXPECT_EQ(r.da[0], start);
    // The third of three samples 0.5 s apart is 2 × 0.5 = 1 s after the start, which is 1/86400 of
    // a day.
    EXPECT_DOUBLE_EQ(r.da[2], start + 1.0 / 86400);
    EXPECT_EQ(r.DurHour * 3600 + r.DurMin * 60 + r.DurSec, 1);  // 3 samples at 0.5 s
}

TEST(KVRFileFormat, DurationSplitsIntoHoursMinutesSeconds) {
    struct Case {
        std::size_t samples;
        double interval;
        int h, m, s;
    } cases[] = {{7201, 1, 2, 0, 0}, {3, 0.5, 0, 0, 1}, {1, 120, 0, 0, 0},
                 {0, 120, 0, 0, 0},  {62, 60, 1, 1, 0}, {5, 0.0003, 0, 0, 0}};
    for (const Case &c : cases) {
        TKVRData data;
        data.SubData = Program(c.interval);
        data.Channel1.assign(c.samples, 1.0f);
        const TLoadedRecord r = Read(Image(data));
        EXPECT_EQ(r.DurHour, c.h) << c.samples << " at " << c.interval;
        EXPECT_EQ(r.DurMin, c.m) << c.samples << " at " << c.interval;
        EXPECT_EQ(r.DurSec, c.s) << c.samples << " at " << c.interval;
    }
}

TEST(KVRFileFormat, SignatureVersionAndDateValidAreNotChecked) {
    TKVRData data;
    data.SubData = Program();
    data.SubData.DateValid = 0;
    data.Channel1 = Floats({5});
    Bytes b = Image(data);
    // The first signature byte and the version's low byte are overwritten, and DateValid is 0, yet
    // the image must still load with its date.
    b[0] = 'X';
    b[4] = 7;
    const TLoadedRecord r = Read(b);
    EXPECT_EQ(Vec(r.po), std::vector<float>{5});
    EXPECT_EQ(r.Date, EncodeDate(2024, 3, 9) + EncodeTime(14, 5, 0));
}

TEST(KVRFileFormat, BadDateFieldsFailWithTheirMessages) {
    struct Case {
        std::uint32_t TKVRPROGRAM::*field;
        std::uint32_t value;
        const char *message;
    } cases[] = {
        {&TKVRPROGRAM::Year, 65536, "Range check error"},
        {&TKVRPROGRAM::Minute, 0xFFFFFFFF, "Range check error"},
        {&TKVRPROGRAM::Month, 13, "Invalid argument to date encode"},
        {&TKVRPROGRAM::Day, 0, "Invalid argument to date encode"},
        {&TKVRPROGRAM::Year, 0, "Invalid argument to date encode"},
        {&TKVRPROGRAM::Hour, 24, "Invalid argument to time encode"},
        {&TKVRPROGRAM::Minute, 60, "Invalid argument to time encode"},
    };
    for (const Case &c : cases) {
        TKVRData data;
        data.SubData = Program();
        data.SubData.*c.field = c.value;
        data.Channel1 = Floats({1});
        try {
            Read(Image(data));
            ADD_FAILURE() << "accepted " << c.value;
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), c.message) << c.value;
        }
    }
    TKVRData leap;
    leap.SubData = Program();
    leap.SubData.Month = 2;
    leap.SubData.Day = 30;
    // The program year is 2024, but 30 February exists in no year. Only the exception type is
    // checked here.
    EXPECT_THROW(Read(Image(leap)), Exception);
}

// --- damaged files ------------------------------------------------------------

Bytes ThreeBlockImage() {
    TKVRData data;
    data.SubData = Program();
    data.Channel1 = Floats({1, 2, 3});
    data.Channel2 = Floats({4, 5, 6});
    data.Charge = Floats({7, 8});
    data.Comments = "note";
    return Image(data);
}

TEST(KVRFileFormat, FileCutInsideTheChannelsIsRefused) {
    const Bytes full = ThreeBlockImage();
    // Offsets: N1 at 88, channel 1 92..103, N2 104, channel 2 108..119, N3 120.
    for (std::size_t size : {0, 7, 79, 87, 88, 91, 92, 103, 104, 107, 119}) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(Read(cut), EReadError) << "cut at " << size;
    }
}

TEST(KVRFileFormat, FileCutInsideChargeOrCommentStillShowsBothChannels) {
    const Bytes full = ThreeBlockImage();
    // Cuts from 120 on lose only the charge count, the charge values (124..131), the comment
    // length (132..135) or the comment text (136..139). Both channels must still load.
    for (std::size_t size : {std::size_t{120}, std::size_t{123}, std::size_t{124}, std::size_t{131}, std::size_t{132},
                             std::size_t{135}, std::size_t{136}, std::size_t{139}, full.size()}) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        TMemorySource in(cut);
        TLoadedRecord r;
        ASSERT_NO_THROW(r = ReadKVR(in)) << "cut at " << size;
        EXPECT_EQ(Vec(r.po), (std::vector<float>{1, 2, 3}));
        EXPECT_EQ(Vec(r.po2), (std::vector<float>{4, 5, 6}));
        // The source must stop exactly at the cut, so the reader requested no bytes past the end.
        EXPECT_EQ(in.Position(), size) << "reads nothing beyond the end";
    }
}

TEST(KVRFileFormat, HugeAndNegativeCountsAllocateNothing) {
    TKVRData data;
    data.SubData = Program();
    Bytes b = Image(data);
    // A count of 2147483647 needs far more bytes than follow. The expected EReadError message
    // names channel 1 and the announced count.
    PutLE32(b.data() + 88, 0x7FFFFFFF);
    try {
        Read(b);
        ADD_FAILURE() << "a count the file cannot hold was taken";
    } catch (const EReadError &e) {
        EXPECT_NE(std::string(e.what()).find("ends inside channel 1 (2147483647 values announced"), std::string::npos)
            << e.what();
    }

    b = Image(data);
    // A count of −5, stored unsigned, must yield no channel-1 values. Offset 92 then holds channel
    // 2's count, set to −1, which must also yield none.
    PutLE32(b.data() + 88, static_cast<std::uint32_t>(-5));  // no values follow
    PutLE32(b.data() + 92, static_cast<std::uint32_t>(-1));
    const TLoadedRecord r = Read(b);
    EXPECT_TRUE(r.po.empty());
    EXPECT_TRUE(r.po2.empty());
    EXPECT_TRUE(r.da.empty());
}

TEST(KVRFileFormat, ReadsFromTheSourcesPosition) {
    TKVRData data;
    data.SubData = Program();
    data.Channel1 = Floats({42});
    const Bytes image = Image(data);
    Bytes b = {1, 2, 3};
    b.insert(b.end(), image.begin(), image.end());
    TMemorySource in(b);
    // ReadKVR must start at the source's current position, here 3, not at the start of the buffer.
    in.Skip(3, "the bytes before the image");
    EXPECT_EQ(Vec(ReadKVR(in).po), std::vector<float>{42});
}

}  // namespace
}  // namespace velinta
