/*
 * Checks the shared decimal parsers against one table of texts. ParseDecimal must accept only the
 * strict form: optional sign, digits with an optional point, and an optional exponent. It must
 * return the correctly rounded double, and refuse blanks, any other character, values beyond the
 * double range, and nonzero values that round to zero. ShortDecimalToFloat is a fast path checked
 * against the same table, and ParseTypedNumber is a looser reader for typed text with its own
 * table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/common/decimal.h"

namespace velinta {
namespace {

// One row of a table. The first two tests also compare the sign bit, because equality alone treats
// -0.0 and 0.0 as the same.
struct DecimalCase {
    std::string text;
    std::optional<double> value;  // nothing: not a number
};

// What the UVK reader and the settings reader made of these texts before they shared the parser
// (the UVK reader trims blanks and narrows to float on top; see its own tests).
const DecimalCase kCases[] = {
    // Signs, points, exponents.
    {"1", 1.0},
    {"+1", 1.0},
    {"-1", -1.0},
    {"00001", 1.0},
    {".5", 0.5},
    {"-.5", -0.5},
    {"+.5", 0.5},
    {"5.", 5.0},
    {"-5.", -5.0},
    {"0.", 0.0},
    {"00.00", 0.0},
    {"1.e1", 10.0},
    {".5e1", 5.0},
    {"1e5", 1e5},
    {"1E5", 1e5},
    {"1e+5", 1e5},
    {"1e-5", 1e-5},
    {"1e0000000000000000000000000001", 10.0},
    {"0e999999", 0.0},
    {"0.0e-999", 0.0},
    // Long mantissas, correctly rounded.
    {".50000000000000000000001", 0.5},
    {"-.50000000000000000000001", -0.5},
    {"123456789012345678901234567890", 123456789012345678901234567890.0},
    {"0.100000001490116", 0.100000001490116},
    // The ends of the double range: beyond them nothing, subnormals kept.
    {"1e308", 1e308},
    {"1.7976931348623157e308", std::numeric_limits<double>::max()},
    {"1.7976931348623159e308", std::nullopt},
    {"1e309", std::nullopt},
    {"-1e309", std::nullopt},
    {"1e39", 1e39},
    {"1e-320", 1e-320},
    {"4.9e-324", std::numeric_limits<double>::denorm_min()},
    {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min()},
    {"2.4703282292062327e-324", std::nullopt},
    {"1e-400", std::nullopt},
    {"-1e-400", std::nullopt},
    // Not numbers.
    {"", std::nullopt},
    {" ", std::nullopt},
    {" 1", std::nullopt},
    {"1 ", std::nullopt},
    {"\t1", std::nullopt},
    {"\x01"
     "1",
     std::nullopt},
    {std::string("1\0", 2), std::nullopt},
    {"+-1", std::nullopt},
    {"--1", std::nullopt},
    {".", std::nullopt},
    {"-.", std::nullopt},
    {"+.", std::nullopt},
    {"e1", std::nullopt},
    {".e1", std::nullopt},
    {"1e", std::nullopt},
    {"1e+", std::nullopt},
    {"1e-", std::nullopt},
    {"1.5e", std::nullopt},
    {"1e5.5", std::nullopt},
    {"1.2.3", std::nullopt},
    {"12,5", std::nullopt},
    {"1 000", std::nullopt},
    {"1_000", std::nullopt},
    {"0x10", std::nullopt},
    {"0x1p3", std::nullopt},
    {"12.5f", std::nullopt},
    {"inf", std::nullopt},
    {"infinity", std::nullopt},
    {"nan", std::nullopt},
    {"\xD9\xA1", std::nullopt},  // an Arabic-Indic digit one
};

// Quotes a text for a failure message and writes each byte below 0x20 or from 0x7F up as \xHH.
// This makes control bytes, the embedded NUL and non-ASCII bytes visible. For example, a 0x01 byte
// followed by '1' shows as "\x011".
std::string Shown(const std::string &text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

TEST(Decimal, ParseDecimalKeepsTheVerdictsAndValuesOfBothReaders) {
    for (const DecimalCase &c : kCases) {
        const std::optional<double> got = ParseDecimal(c.text);
        // ASSERT rather than EXPECT, because the lines below dereference both optionals, so a
        // mismatch in presence must stop the test.
        ASSERT_EQ(got.has_value(), c.value.has_value()) << Shown(c.text);
        if (got) {
            EXPECT_EQ(*got, *c.value) << Shown(c.text);
            EXPECT_EQ(std::signbit(*got), std::signbit(*c.value)) << Shown(c.text);
        }
    }
    // Negative zero must keep its sign even with an exponent, and no table row holds it.
    EXPECT_TRUE(std::signbit(*ParseDecimal("-0")));
    EXPECT_TRUE(std::signbit(*ParseDecimal("-0e5")));
}

// The quick path either declines or gives exactly the parser's double narrowed to float.
TEST(Decimal, ShortDecimalToFloatAgreesWithTheParserWhereItAnswers) {
    // Counts the rows the fast path answered, so a fast path that declines everything cannot pass
    // without checking anything.
    int answered = 0;
    for (const DecimalCase &c : kCases) {
        const std::optional<float> quick = ShortDecimalToFloat(c.text);
        if (!quick) continue;
        ++answered;
        // The fast path must never accept a text that the full parser refuses.
        ASSERT_TRUE(c.value.has_value()) << Shown(c.text);
        // The expected float is the parser's double narrowed to float, so the fast path must
        // reproduce that two-step rounding exactly.
        EXPECT_EQ(*quick, static_cast<float>(*c.value)) << Shown(c.text);
        EXPECT_EQ(std::signbit(*quick), std::signbit(*c.value)) << Shown(c.text);
    }
    EXPECT_GT(answered, 10);
    // Valid numbers that must still be declined: an exponent, twenty digits, a tiny fraction, and
    // 9007199254740993. That last one is 2^53 + 1, which no double holds exactly.
    for (const char *declined : {"1e5", "12345678901234567890", "0.00000000000000000001", "9007199254740993"}) {
        EXPECT_FALSE(ShortDecimalToFloat(declined).has_value()) << declined;
    }
}

// Levels typed into the settings dialog: either separator, nothing else of the locale's.
TEST(Decimal, ParseTypedNumberTakesEitherSeparatorAndRefusesTheRest) {
    // Unlike ParseDecimal, this reader trims blanks and tabs, takes a comma as the point, and
    // takes U+2212 as a leading minus. It refuses a second separator, a mix of both separators, a
    // group space, trailing letters, a trailing minus and an exponent out of range.
    const DecimalCase cases[] = {
        {"12.75", 12.75},
        {"12,75", 12.75},
        {"-3", -3.0},
        {"-0,25", -0.25},
        {" 5 ", 5.0},
        {"\t7\t", 7.0},
        {"1e3", 1000.0},
        {"1,5E-6", 1.5e-6},
        {",5", 0.5},
        {"\u22122,5", -2.5},  // the typographic minus some locales type
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12.7.5", std::nullopt},
        {"12,7,5", std::nullopt},
        {"1,000.5", std::nullopt},
        {"1.000,5", std::nullopt},
        {"1 000", std::nullopt},
        {"abc", std::nullopt},
        {"12.5abc", std::nullopt},
        {"inf", std::nullopt},
        {"1e999", std::nullopt},
        {",", std::nullopt},
        {"-", std::nullopt},
        {"2\u2212", std::nullopt},
    };
    // EXPECT_EQ on optionals compares presence and value together. The sign of zero is not checked
    // here.
    for (const DecimalCase &c : cases) EXPECT_EQ(ParseTypedNumber(c.text), c.value) << Shown(c.text);
}

}  // namespace
}  // namespace velinta
