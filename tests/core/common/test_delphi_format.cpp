/*
 * Checks number formatting with a separator chosen by the caller. FloatToStrGeneral gives fifteen
 * significant digits by default and switches to an E exponent for small or large magnitudes.
 * FormatFixed2 rounds to two decimals. Neither may depend on the process's LC_NUMERIC locale. A
 * requested precision is capped at kFloatGeneralMaxPrecision, so the text stays within
 * kFloatGeneralMaxLength.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "core/common/delphi_format.h"

using namespace velinta;

TEST(FloatToStrGeneral, WritesFifteenDigitsWithTheExponentRules) {
    struct Case {
        long double value;
        char sep;
        const char *expected;
    };
    // Fixed notation holds from 0.0001 up to fifteen integer digits. One more integer digit, or
    // 0.00001, switches to scientific notation, with the mantissa rounded to fifteen digits and
    // trailing zeros dropped, as in 1.23456789012346E15.
    const Case cases[] = {
        {0.0L, ',', "0"},
        {0.5L, ',', "0,5"},
        {0.5L, '.', "0.5"},
        {-3.0L, ',', "-3"},
        {1.5L, ',', "1,5"},
        {std::ldexp(1.0L, -17), ',', "7,62939453125E-6"},
        {static_cast<long double>(0.1f), ',', "0,100000001490116"},
        {0.0001L, '.', "0.0001"},  // 0.1 x 10^-3: still fixed
        {0.00001L, '.', "1E-5"},   // 0.1 x 10^-4: scientific
        {0.000123L, '.', "0.000123"},
        {123456789012345.0L, '.', "123456789012345"},       // 15 digits before the point
        {1234567890123456.0L, '.', "1.23456789012346E15"},  // 16 digits: scientific
        {1e15L, '.', "1E15"},
        {1e14L, '.', "100000000000000"},
        {-2.5e-10L, '.', "-2.5E-10"},
        {static_cast<long double>(3.4028234663852886e38), '.', "3.40282346638529E38"},
        {100.0L, '.', "100"},
        {87.548828125L, ',', "87,548828125"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FloatToStrGeneral(c.value, c.sep), c.expected) << static_cast<double>(c.value);
    }
}

TEST(FloatToStrGeneral, IgnoresTheProcessLocale) {
    // A comma locale must not leak into the parse of the digits.
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // The locale is process-wide, so its name is saved first and restored at the end. A failed
    // setlocale leaves the locale unchanged, so skipping needs no restore.
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr) {
        GTEST_SKIP() << "ru_RU.UTF-8 is not installed (scripts/install-deps.sh generates it)";
    }
    EXPECT_EQ(FloatToStrGeneral(1.5L, ';'), "1;5");
    EXPECT_EQ(FormatFixed2(2.345, '.'), "2.35");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FormatFixed2, RoundsToTwoDecimalsWithTheGivenSeparator) {
    EXPECT_EQ(FormatFixed2(0.0, ','), "0,00");
    EXPECT_EQ(FormatFixed2(-1.005, '.'), "-1.00");  // binary 1.005 is just below
    EXPECT_EQ(FormatFixed2(12.5, ','), "12,50");
    EXPECT_EQ(FormatFixed2(1e6, '.'), "1000000.00");
}

TEST(FloatToStrGeneral, PrecisionIsBoundedByTheBuffer) {
    EXPECT_EQ(FloatToStrGeneral(0.1L, '.', 17), "0.10000000000000001");
    const std::string widest = FloatToStrGeneral(-1e-300L, '.', kFloatGeneralMaxPrecision);
    EXPECT_LE(widest.size(), kFloatGeneralMaxLength);
    // Any precision above the maximum must give the same text as the maximum itself.
    EXPECT_EQ(FloatToStrGeneral(-1e-300L, '.', 1000), widest);
    EXPECT_EQ(FloatToStrGeneral(1234.0L, '.', 1), "1E3");
}
