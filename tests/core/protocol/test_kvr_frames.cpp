#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <iterator>
#include <vector>

#include "core/common/date_time.h"
#include "core/protocol/kvr_frames.h"

namespace velinta::kvr {
namespace {

using Frame = std::array<std::uint8_t, kRequestLength>;

TEST(KvrChecksum, SumsModulo256) {
    const std::vector<std::uint8_t> empty;
    const std::vector<std::uint8_t> wraps = {0x01, 0x02, 0xFF};
    const std::vector<std::uint8_t> many(600, 0x80);
    EXPECT_EQ(ByteSum8(empty), 0x00);
    EXPECT_EQ(ByteSum8(wraps), 0x02);
    EXPECT_EQ(ByteSum8(many), 0x00);
    EXPECT_EQ(ByteSum8(std::span(wraps).first(2)), 0x03);
}

TEST(KvrClockBytes, DecodeReadsOnlyTheTensBitsOfEachField) {
    EXPECT_EQ(DecodeClockMinute(0x59), 59);
    EXPECT_EQ(DecodeClockHour(0x23), 23);
    EXPECT_EQ(DecodeClockHour(0xE3), 23);  // bits 6-7 ignored
    EXPECT_EQ(DecodeClockDay(0x49), 9);    // year bits ignored
    EXPECT_EQ(DecodeClockDay(0x31), 31);
    EXPECT_EQ(DecodeClockMonth(0x12), 12);
    EXPECT_EQ(DecodeClockMonth(0xE3), 3);  // only bit 4 is a tens bit
    EXPECT_EQ(DecodeClockMonth(0x13), 13);
}

TEST(KvrFrames, DownloadRequestIsElevenZeros) { EXPECT_EQ(BuildGetDataFrame(), Frame{}); }

struct ProgramCase {
    const char *name;
    TDateTime now;
    TDateTime start;
    bool manual;
    TADCRange range;
    TADCPeriod period;
    int channels;
    Frame expected;
};

TDateTime At(int y, int mo, int d, int h, int mi) { return EncodeDate(y, mo, d) + EncodeTime(h, mi, 0); }

void PrintTo(const ProgramCase &c, std::ostream *os) { *os << c.name; }

class KvrProgramFrame : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(KvrProgramFrame, EncodesEveryField) {
    const ProgramCase &c = GetParam();
    EXPECT_EQ(BuildProgramFrame(c.now, c.start, c.manual, c.range, c.period, c.channels), c.expected);
}

const TDateTime kMarch9 = At(2025, 3, 9, 14, 5);

// Each case on its lines, as the frames are easier to check so.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, KvrProgramFrame,
    ::testing::Values(
        // The example frame: manual start, 1 channel, 10 V, 1 s, 14:05 on 9 March 2025.
        ProgramCase{"Example", kMarch9, 0, true, TADCRange::ar10V, TADCPeriod::ap1s, 1,
                    {0x00, 0x80, 0xA1, 0x05, 0x14, 0x49, 0x03, 0x05, 0x14, 0x49, 0x03}},
        // Automatic range leaves bits 5-7 clear.
        ProgramCase{"Auto", kMarch9, 0, true, TADCRange::arAuto, TADCPeriod::ap1s, 1,
                    {0x00, 0x80, 0x01, 0x05, 0x14, 0x49, 0x03, 0x05, 0x14, 0x49, 0x03}},
        // 0.1 V sets bits 5, 6 and 7; two channels set bit 4.
        ProgramCase{"Range01V2Ch", kMarch9, 0, true, TADCRange::ar01V, TADCPeriod::ap120s, 2,
                    {0x00, 0x80, 0xF8, 0x05, 0x14, 0x49, 0x03, 0x05, 0x14, 0x49, 0x03}},
        // Continuous: 9 in the low nibble of byte 2 and bit 4 of byte 1.
        ProgramCase{"Continuous", kMarch9, 0, true, TADCRange::ar100V, TADCPeriod::apContinuous, 1,
                    {0x00, 0x90, 0x89, 0x05, 0x14, 0x49, 0x03, 0x05, 0x14, 0x49, 0x03}},
        // Start by date: bit 0 of byte 1; bytes 7-10 carry the start (15.03.2025 08:30).
        ProgramCase{"StartByDate", kMarch9, At(2025, 3, 15, 8, 30), false, TADCRange::arAuto,
                    TADCPeriod::ap05s, 1, {0x00, 0x81, 0x00, 0x05, 0x14, 0x49, 0x03, 0x30, 0x08, 0x55, 0x03}},
        // A start date given with a manual start is not sent.
        ProgramCase{"ManualIgnoresStart", kMarch9, At(2025, 3, 15, 8, 30), true, TADCRange::arAuto,
                    TADCPeriod::ap05s, 1, {0x00, 0x80, 0x00, 0x05, 0x14, 0x49, 0x03, 0x05, 0x14, 0x49, 0x03}},
        // Year modulo 4 in the day byte: 2024 gives 00, 2027 gives 11; the start
        // carries its own year (31.12.2026 23:59 -> day 31 | 10).
        ProgramCase{"Year2024", At(2024, 12, 31, 23, 59), At(2026, 12, 31, 23, 59), false, TADCRange::ar1V,
                    TADCPeriod::ap60s, 1, {0x00, 0x81, 0xC7, 0x59, 0x23, 0x31, 0x12, 0x59, 0x23, 0xB1, 0x12}},
        ProgramCase{"Year2027", At(2027, 1, 1, 0, 0), 0, true, TADCRange::arAuto, TADCPeriod::ap1s, 1,
                    {0x00, 0x80, 0x01, 0x00, 0x00, 0xC1, 0x01, 0x00, 0x00, 0xC1, 0x01}}),
    [](const ::testing::TestParamInfo<ProgramCase> &info) { return std::string(info.param.name); });
// clang-format on

// Every period and range the user can choose, by its command line word, is sent as its code: a
// manual start on one channel, the range automatic for the periods and the period 1 s for the ranges.
TEST(KvrProgramFrameCodes, EveryChoosablePeriodAndRangeSendsItsCode) {
    const struct {
        const char *word;
        std::uint8_t command, measure;
    } periods[] = {
        {"continuous", 0x90, 0x09}, {"0.5", 0x80, 0x00}, {"1", 0x80, 0x01},  {"2", 0x80, 0x02},  {"5", 0x80, 0x03},
        {"10", 0x80, 0x04},         {"20", 0x80, 0x05},  {"30", 0x80, 0x06}, {"60", 0x80, 0x07}, {"120", 0x80, 0x08},
    };
    const struct {
        const char *word;
        std::uint8_t measure;
    } ranges[] = {{"auto", 0x01}, {"100", 0x81}, {"10", 0xA1}, {"1", 0xC1}, {"0.1", 0xE1}};
    ASSERT_EQ(std::size(periods), std::size(kADCPeriods));
    ASSERT_EQ(std::size(ranges), std::size(kADCRanges));
    const TDateTime now = At(2025, 3, 9, 14, 5);
    for (std::size_t i = 0; i < std::size(periods); ++i) {
        SCOPED_TRACE(periods[i].word);
        EXPECT_STREQ(kADCPeriods[i].Word, periods[i].word);
        const Frame frame = BuildProgramFrame(now, 0, true, TADCRange::arAuto, kADCPeriods[i].Period, 1);
        EXPECT_EQ(frame[1], periods[i].command);
        EXPECT_EQ(frame[2], periods[i].measure);
    }
    for (std::size_t i = 0; i < std::size(ranges); ++i) {
        SCOPED_TRACE(ranges[i].word);
        EXPECT_STREQ(kADCRanges[i].Word, ranges[i].word);
        const Frame frame = BuildProgramFrame(now, 0, true, kADCRanges[i].Range, TADCPeriod::ap1s, 1);
        EXPECT_EQ(frame[1], 0x80);
        EXPECT_EQ(frame[2], ranges[i].measure);
    }
}

}  // namespace
}  // namespace velinta::kvr
