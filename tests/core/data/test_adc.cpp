#include <gtest/gtest.h>

#include <cstdint>

#include "core/common/errors.h"
#include "core/data/adc.h"

namespace velinta {
namespace {

struct WordCase {
    std::uint16_t word;
    double volts;
};

class ADCValueToVXTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(ADCValueToVXTest, ConvertsCodeInTheWordsRange) {
    EXPECT_NEAR(ADCValueToVX(GetParam().word), GetParam().volts, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Words, ADCValueToVXTest,
                         ::testing::Values(WordCase{0x0200, 0.0},     // 100 V, code 512
                                           WordCase{0x13FF, 10.22},   // 10 V, code 1023
                                           WordCase{0x1000, -10.24},  // 10 V, code 0
                                           WordCase{0x2000, -1.024},  // 1 V, code 0
                                           WordCase{0x3258, 0.0176},  // 0.1 V, code 600
                                           WordCase{0x0258, 17.6},    // 100 V, code 600
                                           WordCase{0xC258, 17.6},    // marker bits 14-15 ignored
                                           WordCase{0x0E58, 17.6},    // bits 10-11 ignored
                                           WordCase{0x03FF, 102.2},   // 100 V full scale
                                           WordCase{0x0000, -102.4}));

TEST(ADCValueToV, UsesTheWholeValueWithoutMasking) {
    EXPECT_NEAR(ADCValueToV(0x8064, TADCRange::ar01V), 6.4712, 1e-12);
    EXPECT_NEAR(ADCValueToV(0xFFFF, TADCRange::ar01V), (65535 - 512) * 0.0002, 1e-12);
}

TEST(ADCValueToV, StepPerRange) {
    EXPECT_NEAR(ADCValueToV(513, TADCRange::ar100V), 0.2, 1e-15);
    EXPECT_NEAR(ADCValueToV(513, TADCRange::ar10V), 0.02, 1e-15);
    EXPECT_NEAR(ADCValueToV(513, TADCRange::ar1V), 0.002, 1e-15);
    EXPECT_NEAR(ADCValueToV(513, TADCRange::ar01V), 0.0002, 1e-15);
}

TEST(ADCValueToV, AutoRangeIsAnAssertionFailure) {
    try {
        ADCValueToV(512, TADCRange::arAuto);
        FAIL() << "arAuto converted";
    } catch (const EAssertionFailed &e) {
        EXPECT_STREQ(e.what(), "Error");
    }
    EXPECT_THROW(ADCValueToV(512, static_cast<TADCRange>(200)), EAssertionFailed);
}

TEST(GetLimit, ReadsOnlyBits12And13) {
    EXPECT_EQ(GetLimit(0x0000), 100.0);
    EXPECT_EQ(GetLimit(0x1000), 10.0);
    EXPECT_EQ(GetLimit(0x2000), 1.0);
    EXPECT_EQ(GetLimit(0x3000), 0.1);
    EXPECT_EQ(GetLimit(0xCFFF), 100.0);
    EXPECT_EQ(GetLimit(0xDFFF), 10.0);
}

TEST(ByteHelpers, HighByteAndMakeWord) {
    EXPECT_EQ(HIBYTE(0x1234), 0x12);
    EXPECT_EQ(HIBYTE(0x00FF), 0x00);
    EXPECT_EQ(MAKEWORD(0x34, 0x12), 0x1234);
    EXPECT_EQ(MAKEWORD(0xFF, 0xFF), 0xFFFF);
}

TEST(RangeAndPeriodCodes, StoredLimitIsTheWidenedFloat) {
    EXPECT_EQ(RangeLimitAsStored(0), 100.0);
    EXPECT_EQ(RangeLimitAsStored(3), 0.10000000149011612);
    EXPECT_EQ(IntervalCodeSeconds(0), 0.5f);
    EXPECT_EQ(IntervalCodeSeconds(8), 120.0f);
    for (unsigned code = 9; code < 16; ++code) EXPECT_EQ(IntervalCodeSeconds(code), 0.0f) << code;
}

}  // namespace
}  // namespace velinta
