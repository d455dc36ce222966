/*
 * Tests the INI reader and writer. Parameterized cases check what a key reads as after
 * TIniFile::FromText. Encoding tests feed raw bytes with and without byte order marks through
 * FromBytes. Table tests pin which texts ParseIniInteger and ParseIniDouble accept. Typed-read
 * tests check which bad values fall back to the caller's default and which throw. Writing tests
 * compare ToText byte for byte, then parse that text back to check that numbers and colours
 * survive.
 */
#include "core/settings/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/common/errors.h"

namespace velinta {
namespace {

// Copies the characters one to one with no encoding step, so a UTF-8 literal becomes its UTF-8
// bytes with no byte order mark in front.
std::vector<std::uint8_t> ToBytes(std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// Reading rules: what a key reads as after parsing a given text.
struct ReadCase {
    const char *name;
    const char *text;
    const char *section;
    const char *key;
    // std::nullopt means the key must read as absent. That is not the same as an empty string,
    // which means the key is present with an empty value.
    std::optional<std::string> expected;
};

// Lets gtest name a failing parameter by its case name instead of printing the struct's raw bytes.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class IniReadRules : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadRules, ValueOfKey) {
    const ReadCase &c = GetParam();
    const TIniFile ini = TIniFile::FromText(c.text);
    // ReadValue returns an optional, so one comparison covers both "present with this text" and
    // "absent".
    EXPECT_EQ(ini.ReadValue(c.section, c.key), c.expected);
}

// The lambda names each generated test after its case name. Every name in the list must therefore
// be unique and made only of letters, digits or underscores, as gtest requires of test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadRules,
    ::testing::Values(ReadCase{"Plain", "[S]\r\nK=v\r\n", "S", "K", "v"},
                      ReadCase{"BlanksAroundLineKeyAndValue", "  [ S ]  \r\n \t K \t=  v w \t\r\n", "S", "K", "v w"},
                      ReadCase{"BlanksInsideValueKept", "[S]\nK=a  b\n", "S", "K", "a  b"},
                      ReadCase{"FirstEqualsSplits", "[S]\nK=a=b\n", "S", "K", "a=b"},
                      ReadCase{"EmptyValue", "[S]\nK=\n", "S", "K", ""},
                      ReadCase{"KeyWithoutEqualsIsMissing", "[S]\nK\n", "S", "K", std::nullopt},
                      ReadCase{"CommentSkipped", "[S]\n;K=v\n", "S", ";K", std::nullopt},
                      ReadCase{"IndentedCommentSkipped", "[S]\n   ; K=v\n", "S", "; K", std::nullopt},
                      ReadCase{"SemicolonInsideValueKept", "[S]\nK=v;w\n", "S", "K", "v;w"},
                      ReadCase{"SectionNameCaseIgnored", "[general]\nK=v\n", "General", "K", "v"},
                      ReadCase{"KeyNameCaseIgnored", "[S]\nmainfrmleft=250\n", "S", "MainFrmLeft", "250"},
                      ReadCase{"ValueCaseKept", "[S]\nK=Dark\n", "S", "K", "Dark"},
                      ReadCase{"LinesBeforeFirstSectionIgnored", "K=v\n[S]\n", "S", "K", std::nullopt},
                      ReadCase{"RepeatedSectionIgnored", "[S]\nA=1\n[T]\n[s]\nA=2\nB=3\n", "S", "A", "1"},
                      ReadCase{"KeysUnderRepeatedSectionLost", "[S]\nA=1\n[S]\nB=3\n", "S", "B", std::nullopt},
                      ReadCase{"SectionAfterRepeatedOneRead", "[S]\n[S]\nA=1\n[T]\nB=2\n", "T", "B", "2"},
                      ReadCase{"FirstOfTwoEqualKeysWins", "[S]\nK=1\nk=2\n", "S", "K", "1"},
                      ReadCase{"UnclosedHeaderIsAKeyLine", "[S]\n[T=1\n", "S", "[T", "1"},
                      ReadCase{"LfOnlyLineEnds", "[S]\nA=1\nB=2", "S", "B", "2"},
                      ReadCase{"LoneCrLineEnds", "[S]\rA=1\rB=2\r", "S", "B", "2"},
                      ReadCase{"MissingSection", "[S]\nK=v\n", "T", "K", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IniEncoding, ByteOrderMarksSelectTheEncoding) {
    const std::string utf8Text = "[S]\r\nK=Тёмная\r\n";
    // UTF-16 of the same text, built by hand for both byte orders.
    const std::u16string utf16 = u"[S]\r\nK=Тёмная\r\n";
    // Each buffer starts with its byte order mark: FF FE for little-endian, FE FF for big-endian.
    std::vector<std::uint8_t> le{0xFF, 0xFE}, be{0xFE, 0xFF};
    // Every UTF-16 unit is split into low and high bytes, and the two buffers differ only in which
    // byte comes first. For example, K (0x004B) gives 4B 00 in le and 00 4B in be.
    for (char16_t u : utf16) {
        le.push_back(static_cast<std::uint8_t>(u & 0xFF));
        le.push_back(static_cast<std::uint8_t>(u >> 8));
        be.push_back(static_cast<std::uint8_t>(u >> 8));
        be.push_back(static_cast<std::uint8_t>(u & 0xFF));
    }
    // If the three mark bytes stayed in the text, they would sit in front of [S] and the section
    // would not be found.
    std::vector<std::uint8_t> utf8Bom{0xEF, 0xBB, 0xBF};
    utf8Bom.insert(utf8Bom.end(), utf8Text.begin(), utf8Text.end());

    // Plain UTF-8, UTF-8 with its mark, UTF-16 LE and UTF-16 BE must all give the same UTF-8
    // value. So FromBytes has to turn both UTF-16 forms into UTF-8.
    for (const auto &bytes : {ToBytes(utf8Text), utf8Bom, le, be}) {
        const TIniFile ini = TIniFile::FromBytes(bytes);
        EXPECT_EQ(ini.ReadValue("S", "K"), "Тёмная");
    }
}

TEST(IniEncoding, Utf16SurrogatePairsAndBrokenUnits) {
    // "[S]\nK=" then U+1F600 as a pair, a lone high surrogate, "x", and an odd trailing byte.
    std::vector<std::uint8_t> le{0xFF, 0xFE};
    for (char16_t u : std::u16string(u"[S]\nK=")) {
        le.push_back(static_cast<std::uint8_t>(u & 0xFF));
        le.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    // These units are pushed raw. 0xD83D 0xDE00 form one valid pair, while 0xD800 is a high
    // surrogate followed by an ordinary unit.
    for (std::uint16_t u : {0xD83D, 0xDE00, 0xD800, 0x0078}) {
        le.push_back(static_cast<std::uint8_t>(u & 0xFF));
        le.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    // One byte after the last full unit leaves the length odd.
    le.push_back(0x41);
    // Expected: four UTF-8 bytes for the pair, a three-byte sequence in place of the lone
    // surrogate, then x. The odd trailing byte is dropped, and neither flaw makes the whole value
    // unreadable.
    EXPECT_EQ(TIniFile::FromBytes(le).ReadValue("S", "K"), "\xF0\x9F\x98\x80\xEF\xBF\xBDx");
}

struct IntegerCase {
    const char *text;
    std::optional<std::int32_t> expected;
};

TEST(IniParse, Integers) {
    // Accepted forms: decimal with an optional sign, and hexadecimal with a 0x, 0X or $ prefix,
    // with a sign allowed before $. Hexadecimal covers 32 bits and wraps into int32, so 0xFFFFFFFF
    // reads -1 and $80000000 reads INT32_MIN. Decimal 2147483648 is rejected as out of range, and
    // 0x100000000 needs 33 bits. A bare prefix or sign, trailing letters and inner blanks all give
    // nullopt.
    const IntegerCase cases[] = {
        {"0", 0},
        {"250", 250},
        {"-250", -250},
        {"+7", 7},
        {"0x1", 1},
        {"0X1f", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"0xFFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"2147483648", std::nullopt},
        {"0x100000000", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"yes", std::nullopt},
        {"1.0", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const IntegerCase &c : cases) {
        // The streamed text shows which case failed.
        EXPECT_EQ(ParseIniInteger(c.text), c.expected) << '"' << c.text << '"';
    }
}

struct DoubleCase {
    const char *text;
    std::optional<double> expected;
};

TEST(IniParse, Decimals) {
    // Only a point separates decimals. Commas, blanks, hexadecimal, inf and nan are rejected.
    // Overflow (1e999) and underflow past the smallest denormal (1e-400) give nullopt, while the
    // denormal 1e-320 and 1e39 are accepted. The range is that of double, not float.
    const DoubleCase cases[] = {
        {"12.5", 12.5},
        {"-12.5", -12.5},
        {"+3", 3.0},
        {"0", 0.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"7.62939453125E-6", 7.62939453125e-6},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"0.100000001490116", 0.100000001490116},
        {"12,5", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1.2.3", std::nullopt},
        {"abc", std::nullopt},
        {"1e999", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"1 000", std::nullopt},
        // Blanks belong to the file's syntax, not to the number; the double range decides.
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"-.5", -0.5},
        {".50000000000000000000001", 0.5},
        {"1e39", 1e39},
        {"1e-320", 1e-320},
        {"1e-400", std::nullopt},
    };
    for (const DoubleCase &c : cases) {
        EXPECT_EQ(ParseIniDouble(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(IniTypedValues, ReadDefaultsAndConversions) {
    // NoEq has no equals sign, so it reads as absent. Empty has one, so it reads as an empty
    // value.
    const TIniFile ini = TIniFile::FromText(
        "[S]\n"
        "Int=0x1\nBad=yes\nEmpty=\nNoEq\n"
        "Green=00ff00\nEight=12345678\nBlue=ff\nNotHex=red\nTooLong=123456789\n"
        "D=12.5\nDComma=12,5\n");
    // ReadInteger returns the default for unparsable, empty and absent values alike.
    EXPECT_EQ(ini.ReadInteger("S", "Int", 5), 1);
    EXPECT_EQ(ini.ReadInteger("S", "Bad", 5), 5);
    EXPECT_EQ(ini.ReadInteger("S", "Empty", 5), 5);
    EXPECT_EQ(ini.ReadInteger("S", "NoEq", 5), 5);
    // Int reads true because its text 0x1 parses as integer 1. Bad gives back whichever default is
    // passed, because "yes" is no integer. Booleans thus follow the integer parse, not words.
    EXPECT_TRUE(ini.ReadBool("S", "Int", false));
    EXPECT_FALSE(ini.ReadBool("S", "Bad", false));
    EXPECT_TRUE(ini.ReadBool("S", "Bad", true));

    // Colours come back as 0xAARRGGBB with alpha forced to FF. With eight digits the top two are
    // discarded (12345678 gives FF345678), and a short text is padded on the left (ff gives
    // FF0000FF).
    EXPECT_EQ(ini.ReadColor("S", "Green", 0), 0xFF00FF00u);
    EXPECT_EQ(ini.ReadColor("S", "Eight", 0), 0xFF345678u);
    EXPECT_EQ(ini.ReadColor("S", "Blue", 0), 0xFF0000FFu);
    // An empty value falls back to the default, but the alpha of that default is forced too:
    // 0x00123456 comes back as 0xFF123456.
    EXPECT_EQ(ini.ReadColor("S", "Empty", 0x00123456u), 0xFF123456u);
    EXPECT_EQ(ini.ReadColor("S", "Missing", 0xFFFF0000u), 0xFFFF0000u);
    // Unlike every other typed read here, a colour that is not hexadecimal or has more than eight
    // digits throws EConvertError instead of falling back.
    EXPECT_THROW(ini.ReadColor("S", "NotHex", 0), EConvertError);
    EXPECT_THROW(ini.ReadColor("S", "TooLong", 0), EConvertError);

    EXPECT_EQ(ini.ReadDouble("S", "D", 1), 12.5);
    // A comma decimal falls back to the default, just as an empty value does.
    EXPECT_EQ(ini.ReadDouble("S", "DComma", 1), 1);
    EXPECT_EQ(ini.ReadDouble("S", "Empty", 1), 1);

    // ReadString gives the default only for a key with no equals sign. An empty value is returned
    // as an empty string.
    EXPECT_EQ(ini.ReadString("S", "NoEq", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("S", "Empty", "dflt"), "");
}

TEST(IniWriting, TextFormsOrderAndLineEnds) {
    TIniFile ini;
    ini.WriteInteger("General", "Left", -5);
    ini.WriteBool("General", "On", true);
    // The colour is written as six uppercase hex digits, and its alpha byte 80 is dropped.
    ini.WriteColor("Other", "Color", 0x80A1B2C3u);
    // Small doubles use exponent form with no padding, so 0.000001 becomes 1E-6.
    ini.WriteDouble("Other", "Small", 0.000001);
    ini.WriteDouble("Other", "Half", -0.5);
    // Same section and key in another case: the value is replaced where it was.
    ini.WriteBool("GENERAL", "on", false);
    ini.WriteString("general", "Theme", "dark");
    // Sections appear in the order first written and keys in insertion order. Every line ends in
    // CRLF, and each section is followed by one blank CRLF line.
    EXPECT_EQ(ini.ToText(),
              "[General]\r\nLeft=-5\r\nOn=0\r\nTheme=dark\r\n\r\n"
              "[Other]\r\nColor=A1B2C3\r\nSmall=1E-6\r\nHalf=-0.5\r\n\r\n");
}

TEST(IniWriting, WrittenValuesReadBack) {
    // 0.1f is widened to double, which gives a value whose full digits cannot be written in 15
    // significant digits.
    const double values[] = {0, 12.5, -1.0 / 3.0, 1e-7, 123456789012345678.0, 0.1f};
    const std::uint32_t colors[] = {0xFF000000u, 0x00FFFFFFu, 0x12345678u};
    TIniFile ini;
    for (std::size_t i = 0; i < std::size(values); ++i) ini.WriteDouble("D", std::to_string(i), values[i]);
    for (std::size_t i = 0; i < std::size(colors); ++i) ini.WriteColor("C", std::to_string(i), colors[i]);
    const TIniFile back = TIniFile::FromText(ini.ToText());
    // For 0 the tolerance is zero, so zero must come back exactly.
    for (std::size_t i = 0; i < std::size(values); ++i) {
        // 15 significant digits: equal to that precision, not to the last bit.
        EXPECT_NEAR(back.ReadDouble("D", std::to_string(i), 99), values[i], std::abs(values[i]) * 1e-14);
    }
    for (std::size_t i = 0; i < std::size(colors); ++i) {
        // Alpha always reads back as FF: 0x00FFFFFF returns 0xFFFFFFFF, and 0x12345678 returns
        // 0xFF345678.
        EXPECT_EQ(back.ReadColor("C", std::to_string(i), 0), colors[i] | 0xFF000000u);
    }
}

}  // namespace
}  // namespace velinta
