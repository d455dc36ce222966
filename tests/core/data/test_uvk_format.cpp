/*
 * Tests the text side of loading a UVK recording: code-page 866 decoding, the locale-independent
 * number reader StoF, line splitting, blank-line and header-parameter detection, and ReadUVK and
 * ReadUVKRAW. Those readers turn a byte stream into the po, po2 and po3 channels and the da time
 * column. The helpers build the inputs: Params writes the header's records and step in code-page
 * 866, Read runs ReadUVK over an in-memory source, and ErrorOf returns the message of the
 * Exception a load throws. StoF results are compared bit for bit with DoubleNarrowedToFloat, so
 * signed zeros and double rounding count. The reader cases fix the layout: a header, a blank line,
 * tab-separated records, and a last line that is never read.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "core/common/errors.h"
#include "core/data/uvk_format.h"

namespace velinta {
namespace {

// Code page 866 bytes of a few letters.
constexpr char kCp866A[] = "\x80";    // А
constexpr char kCp866Ze[] = "\x87";   // З
constexpr char kCp866Sha[] = "\x98";  // Ш

// Builds the header fragment the reader searches for: the Ze letter, the records digits, a comma,
// the Sha letter and the step digits. Params("0360", "0005") is 1 + 4 + 1 + 1 + 4 = 11 characters,
// which is where the 11 in the 128-character cases comes from.
std::string Params(const char *records, const char *step) {
    return std::string(kCp866Ze) + records + "," + kCp866Sha + step;
}

// Copies every char, embedded NULs and high bytes included, into the byte vector the sources take.
Bytes ToBytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Wraps the text in an in-memory source and returns the loaded record behind a unique_ptr, so the
// tests can write r->po; any exception from ReadUVK passes straight out.
std::unique_ptr<TLoadedRecord> Read(const std::string &text) {
    const Bytes bytes = ToBytes(text);
    TMemorySource in(bytes);
    return std::make_unique<TLoadedRecord>(ReadUVK(in));
}

// Copies a channel into a std::vector<float> so EXPECT_EQ can compare it with a braced list and
// print both sides on failure.
std::vector<float> Vec(const TSampleVector &v) { return {v.begin(), v.end()}; }

// Returns the what() text of an Exception thrown by the load, or "no error" when it loads;
// exceptions of other types are not caught and fail the test.
std::string ErrorOf(const std::string &text) {
    try {
        Read(text);
    } catch (const Exception &e) {
        return e.what();
    }
    return "no error";
}

// The reading every decimal must get: the correctly rounded double of the text (std::from_chars),
// narrowed to float. For valid decimal text only.
float DoubleNarrowedToFloat(std::string_view text) {
    // from_chars accepts no leading plus, but StoF reads "+2" and "+.5", so the reference drops
    // the plus before parsing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    // from_chars parses independently of the locale and rounds correctly, giving the reference
    // double.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text that from_chars rejects or reads only in part gives no usable reference, so it is
    // reported as a test failure instead of being compared.
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        ADD_FAILURE() << "no decimal: " << text;
    }
    // The cast rounds a second time, to the nearest float; StoF must reproduce exactly this
    // double-then-float result.
    return static_cast<float>(value);
}

// Comparing bit patterns tells -0 from +0, which float == treats as equal.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// --- helpers -----------------------------------------------------------------

TEST(UVKText, Cp866ToUtf8DecodesCodePage866) {
    // The two code-page 866 letters become two-byte UTF-8 letters, while the digits and the comma
    // stay unchanged.
    EXPECT_EQ(Cp866ToUtf8(std::string(kCp866Ze) + "0360," + kCp866Sha), "З0360,Ш");
    EXPECT_EQ(Cp866ToUtf8("\x93\x82\x8A \xF0\xA5"), "УВК Ёе");
    // ASCII passes through byte for byte, tab and CR LF included, and the empty string stays
    // empty.
    EXPECT_EQ(Cp866ToUtf8("plain\tASCII\r\n"), "plain\tASCII\r\n");
    EXPECT_EQ(Cp866ToUtf8(""), "");
    // Decoding all 256 byte values must yield 256 well-formed characters. FirstCharacters with a
    // limit of 1000 keeps the whole string only if it counts at most 1000 code points, and no
    // replacement character may appear.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string decoded = Cp866ToUtf8(all);
    EXPECT_EQ(FirstCharacters(decoded, 1000).size(), decoded.size());
    EXPECT_EQ(decoded.find("\xEF\xBF\xBD"), std::string::npos) << "every byte is a character";
}

TEST(UVKText, MemoryStreamToStringTakesEveryByteRegardlessOfPosition) {
    TMemoryStream m(Bytes{'a', 0, 'b', 0x87});
    // The stream sits at byte 3 before the call, yet all four bytes come back, the NUL and the
    // high byte included.
    m.Seek(3);
    EXPECT_EQ(MemoryStreamToString(m), std::string("a\0b\x87", 4));
}

TEST(UVKText, StoFReadsDotDecimals) {
    struct Case {
        const char *text;
        float value;
    } cases[] = {{"12.5", 12.5f}, {"-0.25", -0.25f}, {"0", 0.0f},  {"1e3", 1000.0f}, {"2.5E-1", 0.25f},
                 {" 3.5 ", 3.5f}, {"+2", 2.0f},      {".5", 0.5f}, {"5.", 5.0f},     {"0.1", 0.1f}};
    // Plain float == is used here, so this table checks values only; signs of zero are checked
    // elsewhere.
    for (const Case &c : cases) EXPECT_EQ(StoF(c.text), c.value) << c.text;
}

TEST(UVKText, StoFRefusesOtherNotations) {
    // Comma decimals, hex, digit groups, nan, inf, and a lone sign or point are all refused with
    // EConvertError, whose message quotes the text exactly as given.
    for (const char *text : {"12,5", "abc", "1.2.3", "", "e5", "1e", "0x10", "1 000", "nan", "inf", "-", "."}) {
        try {
            StoF(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

// Blanks and control characters around the number are trimmed; the double is narrowed, so a
// magnitude below the float range is a zero, while one beyond it is refused as "inf" is.
TEST(UVKText, StoFKeepsItsVerdictsAtTheEdges) {
    struct Case {
        std::string text;
        std::optional<float> value;  // nothing: refused
    } cases[] = {
        {" 1", 1.0f},
        {"1 ", 1.0f},
        {"\t1", 1.0f},
        {"\x01"
         "1",
         1.0f},
        {std::string("1\0", 2), 1.0f},
        {".50000000000000000000001", 0.5f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"3.4e38", 3.4e38f},
        {"1e38", 1e38f},
        {"3.4028236e38", std::nullopt},
        {"1e39", std::nullopt},
        {"-1e39", std::nullopt},
        {"1e308", std::nullopt},
        {"1e-39", 1e-39f},
        {"1e-46", 0.0f},
        {"1e-320", 0.0f},
        {"4.9e-324", 0.0f},
        {"1e309", std::nullopt},
        {"1e-400", std::nullopt},
        {"2.4703282292062327e-324", std::nullopt},
        {" ", std::nullopt},
        {"\xD9\xA1", std::nullopt},
    };
    // Worked edges: 3.4028235e38 narrows to FLT_MAX, but 3.4028236e38 rounds past it to infinity
    // and is refused. 1e-46 is a valid double that narrows to zero. 1e-400 and
    // 2.4703282292062327e-324 underflow the double itself and are refused, like 1e309.
    for (const Case &c : cases) {
        try {
            const float got = StoF(c.text);
            // ASSERT stops this test at the first wrongly accepted text, because *c.value would be
            // empty.
            ASSERT_TRUE(c.value.has_value()) << "accepted '" << c.text << "'";
            EXPECT_EQ(Bits(got), Bits(*c.value)) << c.text;
        } catch (const EConvertError &e) {
            EXPECT_FALSE(c.value.has_value()) << "refused '" << c.text << "'";
            EXPECT_EQ(std::string(e.what()), "'" + c.text + "' is not a valid floating point value");
        }
    }
}

// A huge field is quoted in part: the message stays small whatever the input.
TEST(UVKText, StoFQuotesALongFieldInPart) {
    // Five million digits followed by a letter. The message quotes only the first 64 characters,
    // an ellipsis and the full length in characters, so its size does not grow with the field.
    const std::string field(5000000, '9');
    try {
        StoF(field + "x");
        ADD_FAILURE() << "accepted";
    } catch (const EConvertError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "'" + std::string(64, '9') + "…' (5000001 символов) is not a valid floating point value");
    }
}

TEST(UVKText, StoFReadsEveryDecimalAsTheDoubleNarrowedToFloat) {
    for (const char *text :
         {"0.1", "-0.1", "220.45", "0.52", "-0", "-0.00", "+0", "+.5", "-.5", "5.", "-5.", "007.50",
          // Float ties, exact in double: to even.
          "16777217", "-16777217", "16777219", "8388608.5", "8388609.5", "33554435",
          // Near a float tie: the double lands on it (1 + 2^-24) or just past it.
          "1.0000000596046448", "1.0000000596046449", "1.000000059604645", "1.00000005960464477539062",
          // Around 2^53, the largest mantissa exact in double, and around 19 characters.
          "9007199254740992", "9007199254740993", "900719925474099.3", "9007199254740.993", "0.00000000000000001",
          "0.000000000000000001", "1234567890123456789", "12345678901234567890", "0.0000000000000000000000001",
          "1234567.8901234567890123",
          // Exponents.
          "1.5e3", "2.5E-1", "-7e+2", "3.4e-39"}) {
        // The groups cover float ties that are exact in double, doubles landing on or just past a
        // float tie, mantissas around 2^53 and long digit strings. Any path that rounds straight
        // to float or drops digits shows up here as different bits.
        EXPECT_EQ(Bits(StoF(text)), Bits(DoubleNarrowedToFloat(text))) << text;
    }
    // Rounded twice, as the double then to float, not straight to the nearest float (1.0000001f).
    EXPECT_EQ(StoF("1.0000000596046448"), 1.0f);
    // A minus zero keeps its sign bit, and a plus zero never gets one.
    EXPECT_TRUE(std::signbit(StoF("-0.00")));
    EXPECT_FALSE(std::signbit(StoF("+0")));
}

// Every two-decimal value within +-1000 (as the instrument writes them), and decimals of every
// length, sign and point position: the short ones take a quicker path that must give the same bits.
TEST(UVKText, StoFReadsGeneratedDecimalsAsTheDoubleNarrowedToFloat) {
    // v runs from -100000 to 100000 and is written as sign, whole part and two-digit hundredths.
    // For example, v = -5 gives "-0.05" and v = -100000 gives "-1000.00".
    constexpr int kHundredths = 100000;
    char text[32];
    for (int v = -kHundredths; v <= kHundredths; ++v) {
        std::snprintf(text, sizeof text, "%s%d.%02d", v < 0 ? "-" : "", std::abs(v) / 100, std::abs(v) % 100);
        ASSERT_EQ(Bits(StoF(text)), Bits(DoubleNarrowedToFloat(text))) << text;
    }
    constexpr std::uint64_t kSeed = 866;  // fixed: a failure must reproduce
    std::mt19937_64 random(kSeed);
    constexpr int kGenerated = 200000;
    constexpr int kMaxDigits = 22;
    const char *signs[] = {"", "-", "+"};
    // Each generated text has 1 to 22 digits and an optional sign. The point goes before digit
    // number point, after the last digit when point == digits, and nowhere when point == digits +
    // 1: with digits 3, point 0 gives ".ddd" and point 3 gives "ddd.".
    for (int n = 0; n < kGenerated; ++n) {
        const int digits = 1 + static_cast<int>(random() % kMaxDigits);
        const int point = static_cast<int>(random() % static_cast<std::uint64_t>(digits + 2));  // digits + 1: none
        std::string s = signs[random() % 3];
        for (int d = 0; d < digits; ++d) {
            if (d == point) s += '.';
            s += static_cast<char>('0' + random() % 10);
        }
        if (point == digits) s += '.';
        // ASSERT stops at the first mismatch, so one bad path reports a single reproducible text
        // instead of thousands.
        ASSERT_EQ(Bits(StoF(s)), Bits(DoubleNarrowedToFloat(s))) << s;
    }
}

TEST(UVKText, StoFIgnoresTheLocaleDecimalSeparator) {
    // The name is copied into a string before switching, because the pointer setlocale returns may
    // be overwritten by the next call; the old locale is restored at the end.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr) {
        GTEST_SKIP() << "no Russian locale installed";
    }
    // In a locale whose decimal separator is a comma, StoF must still take the point and still
    // refuse the comma.
    EXPECT_EQ(StoF("12.5"), 12.5f);
    EXPECT_THROW(StoF("12,5"), EConvertError);
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(UVKText, SplitLinesAtAnyLineBreak) {
    using L = std::vector<std::string_view>;
    struct Case {
        const char *text;
        L lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n\r\n", {"a", "b", "c", ""}},
        {"\n", {""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
    };
    // CR LF, a lone CR and a lone LF each end a line, and a break at the very end adds no empty
    // line. So "\n" is one empty line, and "a\n\r" is "a" then "", because LF CR counts as two
    // breaks.
    for (const Case &c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(UVKText, BlankMeansOnlySpacesAndControls) {
    // Spaces, tabs, the 0x1A filler and other control bytes all count as blank; any printable
    // character, a non-ASCII letter included, makes the line non-blank.
    EXPECT_TRUE(IsBlankLine(""));
    EXPECT_TRUE(IsBlankLine(" \t\x1A\x01 "));
    EXPECT_FALSE(IsBlankLine(" . "));
    EXPECT_FALSE(IsBlankLine("Ш"));
}

TEST(UVKText, FirstCharactersCountsCodePoints) {
    // Counts code points, not bytes: the two Cyrillic letters take four bytes but count as two. A
    // limit beyond the length keeps everything, and zero keeps nothing.
    EXPECT_EQ(FirstCharacters("ЗШab", 3), "ЗШa");
    EXPECT_EQ(FirstCharacters("ab", 5), "ab");
    EXPECT_EQ(FirstCharacters("ab", 0), "");
}

TEST(UVKText, HeaderPatternNeedsFourDigitsEach) {
    // The parameters are found anywhere in the text: "З0360,Ш0005" gives Records 360 and Step 5.
    const auto p = FindUVKHeaderParameters("УВК-2 З0360,Ш0005 ...");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->Records, 360);
    EXPECT_EQ(p->Step, 5);
    // Each number must have exactly four digits, the Sha letter must follow the comma directly,
    // and only the capital Cyrillic letters match.
    for (const char *text : {"З036,Ш0005", "З12345,Ш0005", "З0360, Ш0005", "Z0360,Ш0005", "з0360,ш0005", ""}) {
        EXPECT_FALSE(FindUVKHeaderParameters(text).has_value()) << text;
    }
}

// --- the reader -----------------------------------------------------------------

TEST(UVKFileFormat, EmptyStreamGivesNothing) {
    // An empty stream loads without throwing and gives empty channels.
    const auto r = Read("");
    EXPECT_TRUE(r->po.empty());
    EXPECT_TRUE(r->po3.empty());
    EXPECT_TRUE(r->da.empty());
}

TEST(UVKFileFormat, NoBlankLineMeansNoRecords) {
    // Records start only after a blank line, so text without one gives no records even when its
    // lines are well formed.
    EXPECT_TRUE(Read("header\r\n1\t2\t3\t4\t5\r\n1\t2\t3\t4\t5\r\nlast\r\n")->po.empty());
    EXPECT_TRUE(Read("only one line")->po.empty());
}

TEST(UVKFileFormat, ReadsFieldsThreeToFiveAndNeverTheLastLine) {
    // Record 1 has an empty fourth field, which is read as 0. Record 2 has a padded field and
    // extra fields that are ignored, even one that is not a number. Record 3 is the last line and
    // is skipped. With no header parameters the step is one second, so da grows by 1/86400 per
    // record.
    const auto r = Read(
        "UVK\r\n\r\n"
        "1\t00:00:05\t12.5\t\t0.25\r\n"
        "2\t00:00:06\t-1\t 2.5 \t3\textra\tnot a number\r\n"
        "3\t00:00:07\t7\t8\t9\r\n");
    EXPECT_EQ(Vec(r->po), (std::vector<float>{12.5f, -1.0f}));
    EXPECT_EQ(Vec(r->po2), (std::vector<float>{0.0f, 2.5f}));
    EXPECT_EQ(Vec(r->po3), (std::vector<float>{0.25f, 3.0f}));
    ASSERT_EQ(r->da.size(), 2u);
    EXPECT_EQ(r->da[0], 0.0);
    EXPECT_EQ(r->da[1], 1.0 / 86400);
    EXPECT_EQ(r->Date, 0.0);
    EXPECT_EQ(r->DurHour + r->DurMin + r->DurSec, 0);
}

TEST(UVKFileFormat, FillerAfterTheLastRecordKeepsEveryRecord) {
    // The twenty 0x1A bytes form the last line, so that line is dropped instead of record 2.
    const std::string text = "h\r\n\r\n1\t\t1\t2\t3\r\n1\t\t4\t5\t6\r\n" + std::string(20, '\x1A');
    EXPECT_EQ(Vec(Read(text)->po), (std::vector<float>{1, 4}));
}

TEST(UVKFileFormat, StepComesFromTheHeaderWithinItsFirst128Characters) {
    struct Case {
        const char *name;
        std::string header;
        double step;
    } cases[] = {
        {"ascii", "UVK " + Params("0360", "0005"), 5},
        {"no parameters", "UVK", 1},
        // 117 Cyrillic letters (234 UTF-8 bytes) and 11 characters of parameters end at character 128.
        {"ends at 128", std::string(117, kCp866A[0]) + Params("0360", "0005"), 5},
        {"ends at 129", std::string(118, kCp866A[0]) + Params("0360", "0005"), 1},
        // Lines count with CR LF between them, whatever the file's breaks: 60 + 2 + 55 + 11 = 128.
        {"LF break, ends at 128", std::string(60, 'x') + "\n" + std::string(55, 'x') + Params("0360", "0007"), 7},
        {"LF break, ends at 129", std::string(60, 'x') + "\n" + std::string(56, 'x') + Params("0360", "0007"), 1},
        {"first match wins", Params("0001", "0002") + " " + Params("0003", "0004"), 2},
    };
    // The search covers the first 128 characters after decoding. Parameters ending at character
    // 129 are missed, and the step falls back to 1. When two sets appear, the first gives the
    // step.
    for (const Case &c : cases) {
        // A blank line, three records and an end line give three da values; da[1] = step/86400 and
        // da[2] = 2*step/86400 reveal the step.
        const auto r = Read(c.header + "\r\n\r\n1\t\t1\t1\t1\r\n1\t\t1\t1\t1\r\n1\t\t1\t1\t1\r\nend");
        ASSERT_EQ(r->da.size(), 3u) << c.name;
        EXPECT_EQ(r->da[1], c.step / 86400) << c.name;
        EXPECT_EQ(r->da[2], 2 * c.step / 86400) << c.name;
    }
}

TEST(UVKFileFormat, BadRecordsFailTheLoad) {
    const std::string head = "h\r\n\r\n";
    // Fields must be separated by tabs. A space-separated record has too few fields and fails with
    // the range-check message, as does a short record anywhere before the last line.
    EXPECT_EQ(ErrorOf(head + "1 00:00:05 12.5 0 0.25\r\nend"), "Range check error");
    EXPECT_EQ(ErrorOf(head + "1\t2\t3\t4\r\nend"), "Range check error");
    EXPECT_EQ(ErrorOf(head + "1\t2\t3\t4\t5\r\n1\t2\t3\r\nend"), "Range check error");
    // A bad number in a channel field fails the whole load with StoF's message quoting that field.
    EXPECT_EQ(ErrorOf(head + "1\t2\t12,5\t4\t5\r\nend"), "'12,5' is not a valid floating point value");
    EXPECT_EQ(ErrorOf(head + "1\t2\t3\t4\tx5\r\nend"), "'x5' is not a valid floating point value");
    // The last line is never read, so nothing there can fail.
    EXPECT_EQ(ErrorOf(head + "1\t2\t3\t4\t5\r\ngarbage"), "no error");
}

TEST(UVKFileFormat, RecordsReadTheSameWhateverTheLineBreaks) {
    const std::string r1 = "1\t\t1\t2\t3";
    const std::string r2 = "2\t\t4\t5\t6";
    struct Case {
        const char *name;
        std::string text;
        std::vector<float> po;
    } cases[] = {
        {"CR LF", "h\r\n\r\n" + r1 + "\r\n" + r2 + "\r\nend", {1, 4}},
        {"LF", "h\n\n" + r1 + "\n" + r2 + "\nend", {1, 4}},
        {"CR", "h\r\r" + r1 + "\r" + r2 + "\rend", {1, 4}},
        {"mixed", "h\n\r" + r1 + "\r\n" + r2 + "\rend\n", {1, 4}},
        {"last line empty", "h\n\n" + r1 + "\n" + r2 + "\n\r", {1, 4}},
        {"break after the last line", "h\r\n\r\n" + r1 + "\r\n" + r2 + "\r\n", {1}},
        {"lone CR at the end", "h\r\n\r\n" + r1 + "\r\n" + r2 + "\r", {1}},
        {"blank line last", "h\r\n\r\n", {}},
        {"blank line ends the text", "h\r\n \t", {}},
    };
    // Each layout breaks the same two records differently. A break after record 2 makes it the
    // last line, which is never read, so only record 1 is loaded. po2 and da must always match po
    // in length.
    for (const Case &c : cases) {
        const auto r = Read(c.text);
        EXPECT_EQ(Vec(r->po), c.po) << c.name;
        EXPECT_EQ(r->po2.size(), c.po.size()) << c.name;
        EXPECT_EQ(r->da.size(), c.po.size()) << c.name;
    }
}

TEST(UVKFileFormat, ChannelFieldsReadAsStoFReadsThem) {
    const std::vector<std::string> fields = {" -0 ",
                                             "+.5",
                                             "5.",
                                             "1e3",
                                             "0.1",
                                             "1.0000000596046448",
                                             "\x1A"
                                             "7\x1A",
                                             "16777217",
                                             "9007199254740993",
                                             "123456789012345678901234567890",
                                             "-220.45",
                                             "0.00000000000000001"};
    std::string text = "h\r\n\r\n";
    // Fields are laid out three per record, so field i goes to channel i % 3 of record i / 3; the
    // 12 fields make four records, followed by an end line.
    for (std::size_t i = 0; i < fields.size(); i += 3) {
        text += "1\t00:00:01\t" + fields[i] + "\t" + fields[i + 1] + "\t" + fields[i + 2] + "\r\n";
    }
    const auto r = Read(text + "end");
    const TSampleVector *channels[] = {&r->po, &r->po2, &r->po3};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TSampleVector &channel = *channels[i % 3];
        ASSERT_EQ(channel.size(), fields.size() / 3);
        // The reader must match StoF on the same text bit for bit, including trimming of 0x1A and
        // the sign of zero.
        EXPECT_EQ(Bits(channel[i / 3]), Bits(StoF(fields[i]))) << fields[i];
    }
    // A blank field is a positive 0, unlike "-0".
    const auto blank = Read("h\r\n\r\n1\t\t \t-0\t\r\nend");
    EXPECT_FALSE(std::signbit(blank->po[0]));
    EXPECT_TRUE(std::signbit(blank->po2[0]));
    EXPECT_FALSE(std::signbit(blank->po3[0]));
}

TEST(UVKFileFormat, RecordErrorsComeInReadingOrderWithTheTextAsRead) {
    struct Case {
        const char *name;
        std::string records;
        std::string error;
    } cases[] = {
        {"too few fields beat a bad number", "1\t2\tx\t4\r\n", "Range check error"},
        {"first bad record wins", "1\t2\t3\t4\t5\r\n1\t2\tx\t4\t5\r\n1\t2\r\n",
         "'x' is not a valid floating point value"},
        {"channels in order", "1\t2\ta\tb\tc\r\n", "'a' is not a valid floating point value"},
        {"letters decoded", "1\t2\t3\t\x80\x87\t5\r\n", "'АЗ' is not a valid floating point value"},
        {"spaces kept", "1\t2\t 12,5 \t4\t5\r\n", "' 12,5 ' is not a valid floating point value"},
        {"second point", "1\t2\t1.5.\t4\t5\r\n", "'1.5.' is not a valid floating point value"},
        {"sign alone", "1\t2\t3\t4\t-\r\n", "'-' is not a valid floating point value"},
        {"long and bad", "1\t2\t3\t1234567890.1234567890x\t5\r\n",
         "'1234567890.1234567890x' is not a valid floating point value"},
        {"blank line among records", "1\t2\t3\t4\t5\r\n\r\n1\t2\t3\t4\t5\r\n", "Range check error"},
        {"LF CR is two breaks", "1\t2\t3\t4\t5\n\r1\t2\t3\t4\t5\r\n", "Range check error"},
    };
    // The first failure in reading order is reported. A record with too few fields fails before
    // its bad number is read, earlier records fail before later ones, and within a record the
    // channels are read in order. The quoted field is decoded from code page 866 with its spaces
    // kept. A blank line or an LF CR pair among records makes a short record.
    for (const Case &c : cases) EXPECT_EQ(ErrorOf("h\r\n\r\n" + c.records + "end"), c.error) << c.name;
}

TEST(UVKFileFormat, BlankLineMayHoldSpacesAndControls) {
    // The separating blank line may hold spaces, tabs and 0x1A, and blank fourth and fifth fields
    // still load.
    EXPECT_EQ(Vec(Read("h\r\n \t\x1A\r\n1\t\t5\t\t\r\nend")->po), std::vector<float>{5});
}

TEST(UVKRAWFileFormat, KeepsTheBytesAndReadsTheSameChannels) {
    const std::string text =
        "\x93\x82\x8A " + Params("0002", "0010") + "\r\n\r\n1\t\t1.5\t2\t3\r\n2\t\t4\t5\t6\r\n\x1A\x1A";
    const Bytes bytes = ToBytes(text);
    TMemorySource in(bytes);
    // The raw reader keeps the whole input in Meta byte for byte and sets Download. Its channels
    // and da equal what ReadUVK gives for the same text, and step "0010" makes da[1] 10/86400.
    const TLoadedRecord raw = ReadUVKRAW(in);
    const auto plain = Read(text);
    EXPECT_EQ(raw.Meta.Data(), ToBytes(text));
    EXPECT_TRUE(raw.Download);
    EXPECT_EQ(Vec(raw.po), Vec(plain->po));
    EXPECT_EQ(Vec(raw.po2), Vec(plain->po2));
    EXPECT_EQ(Vec(raw.po3), Vec(plain->po3));
    EXPECT_EQ(std::vector<double>(raw.da.begin(), raw.da.end()),
              std::vector<double>(plain->da.begin(), plain->da.end()));
    EXPECT_EQ(raw.da[1], 10.0 / 86400);
}

}  // namespace
}  // namespace velinta
