/*
 * Checks the converter helpers. ADCValueToVX takes the range from bits 12-13 of a 16-bit word and
 * the code from its low 10 bits. ADCValueToV converts a whole value with a range it is given.
 * GetLimit reads a word's range limit. The range and interval codes map to a stored limit and a
 * period.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/common/errors.h"
#include "core/data/adc.h"

namespace velinta {
namespace {

struct WordCase {
    const char *name;
    std::uint16_t word;
    double volts;
};

class ADCValueToVXTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(ADCValueToVXTest, ConvertsCodeInTheWordsRange) {
    EXPECT_NEAR(ADCValueToVX(GetParam().word), GetParam().volts, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ADCValueToVXTest,
    ::testing::Values(WordCase{"Range100VZero", 0x0200, 0.0}, WordCase{"Range10VTop", 0x13FF, 10.22},
                      WordCase{"Range10VBottom", 0x1000, -10.24}, WordCase{"Range1VBottom", 0x2000, -1.024},
                      WordCase{"Range01VCode600", 0x3258, 0.0176}, WordCase{"Range100VCode600", 0x0258, 17.6},
                      WordCase{"MarkerBitsIgnored", 0xC258, 17.6},  // bits 14-15
                      WordCase{"Bits10And11Ignored", 0x0E58, 17.6}, WordCase{"Range100VTop", 0x03FF, 102.2},
                      WordCase{"Range100VBottom", 0x0000, -102.4}),
    [](const ::testing::TestParamInfo<WordCase> &info) { return std::string(info.param.name); });

TEST(ADCValueToV, UsesTheWholeValueWithoutMasking) {
    // 0x8064 is 32868; with no mask, (32868 - 512) * 0.0002 = 6.4712.
    EXPECT_NEAR(ADCValueToV(0x8064, TADCRange::ar01V), 6.4712, 1e-12);
    EXPECT_NEAR(ADCValueToV(0xFFFF, TADCRange::ar01V), (65535 - 512) * 0.0002, 1e-12);
}

TEST(ADCValueToV, StepPerRange) {
    // Code 512 is zero, so code 513 is one step: 0.2, 0.02, 0.002 and 0.0002 V for the four
    // ranges.
    EXPECT_NEAR(ADCValueToV(513, TADCRange::ar100V), 0.2, 1e-15);
    EXPECT_NEAR(ADCValueToV(513, TADCRange::ar10V), 0.02, 1e-15);
    EXPECT_NEAR(ADCValueToV(513, TADCRange::ar1V), 0.002, 1e-15);
    EXPECT_NEAR(ADCValueToV(513, TADCRange::ar01V), 0.0002, 1e-15);
}

TEST(ADCValueToV, AutoRangeIsAnAssertionFailure) {
    try {
        // arAuto is refused with EAssertionFailed and the message "Error"; a value outside the
        // enum is refused the same way.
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
    // Bits 14-15 and the low 12 bits make no difference: 0xDFFF has bits 12-13 equal to 01, so its
    // limit is 10.
    EXPECT_EQ(GetLimit(0xCFFF), 100.0);
    EXPECT_EQ(GetLimit(0xDFFF), 10.0);
}

TEST(RangeAndPeriodCodes, StoredLimitIsTheWidenedFloat) {
    EXPECT_EQ(RangeLimitAsStored(0), 100.0);
    // The limit is 0.1 held as a float and widened to double, not the double 0.1. Interval codes 9
    // to 15 have no period and give 0.
    EXPECT_EQ(RangeLimitAsStored(3), 0.10000000149011612);
    EXPECT_EQ(IntervalCodeSeconds(0), 0.5f);
    EXPECT_EQ(IntervalCodeSeconds(8), 120.0f);
    for (unsigned code = 9; code < 16; ++code) EXPECT_EQ(IntervalCodeSeconds(code), 0.0f) << code;
}

}  // namespace
}  // namespace velinta
