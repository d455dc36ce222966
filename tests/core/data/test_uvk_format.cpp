#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

#include "core/common/errors.h"
#include "core/data/uvk_format.h"
#include "core/data/uvk_raw_format.h"

namespace velinta {
namespace {

// Code page 866 bytes of a few letters.
constexpr char kCp866A[] = "\x80";   // А
constexpr char kCp866Ze[] = "\x87";  // З
constexpr char kCp866Sha[] = "\x98"; // Ш

std::string Params(const char *records, const char *step) {
    return std::string(kCp866Ze) + records + "," + kCp866Sha + step;
}

Bytes ToBytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

std::unique_ptr<TUVKFileFormat> Read(const std::string &text) {
    TMemoryStream s(ToBytes(text));
    auto reader = std::make_unique<TUVKFileFormat>();
    reader->LoadFromStream(s);
    return reader;
}

std::vector<float> Vec(const TSampleVector &v) { return {v.begin(), v.end()}; }

std::string ErrorOf(const std::string &text) {
    try {
        Read(text);
    } catch (const Exception &e) {
        return e.what();
    }
    return "no error";
}

// --- helpers -----------------------------------------------------------------

TEST(UVKText, DosToWinDecodesCodePage866) {
    EXPECT_EQ(DosToWin(std::string(kCp866Ze) + "0360," + kCp866Sha), "З0360,Ш");
    EXPECT_EQ(DosToWin("\x93\x82\x8A \xF0\xA5"), "УВК Ёе");
    EXPECT_EQ(DosToWin("plain\tASCII\r\n"), "plain\tASCII\r\n");
    EXPECT_EQ(DosToWin(""), "");
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string decoded = DosToWin(all);
    EXPECT_EQ(FirstCharacters(decoded, 1000).size(), decoded.size());
    EXPECT_EQ(decoded.find("\xEF\xBF\xBD"), std::string::npos) << "every byte is a character";
}

TEST(UVKText, MemoryStreamToStringTakesEveryByteRegardlessOfPosition) {
    TMemoryStream m(Bytes{'a', 0, 'b', 0x87});
    m.Seek(3);
    EXPECT_EQ(MemoryStreamToString(m), std::string("a\0b\x87", 4));
}

TEST(UVKText, StoFReadsDotDecimals) {
    struct Case {
        const char *text;
        float value;
    } cases[] = {{"12.5", 12.5f}, {"-0.25", -0.25f}, {"0", 0.0f},   {"1e3", 1000.0f}, {"2.5E-1", 0.25f},
                 {" 3.5 ", 3.5f}, {"+2", 2.0f},      {".5", 0.5f},  {"5.", 5.0f},     {"0.1", 0.1f}};
    for (const Case &c : cases) EXPECT_EQ(StoF(c.text), c.value) << c.text;
}

TEST(UVKText, StoFRefusesOtherNotations) {
    for (const char *text : {"12,5", "abc", "1.2.3", "", "e5", "1e", "0x10", "1 000", "nan", "inf", "-", "."}) {
        try {
            StoF(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

TEST(UVKText, StoFIgnoresTheLocaleDecimalSeparator) {
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr) {
        GTEST_SKIP() << "no Russian locale installed";
    }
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
    for (const Case &c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(UVKText, BlankMeansOnlySpacesAndControls) {
    EXPECT_TRUE(IsBlankLine(""));
    EXPECT_TRUE(IsBlankLine(" \t\x1A\x01 "));
    EXPECT_FALSE(IsBlankLine(" . "));
    EXPECT_FALSE(IsBlankLine("Ш"));
}

TEST(UVKText, FirstCharactersCountsCodePoints) {
    EXPECT_EQ(FirstCharacters("ЗШab", 3), "ЗШa");
    EXPECT_EQ(FirstCharacters("ab", 5), "ab");
    EXPECT_EQ(FirstCharacters("ab", 0), "");
}

TEST(UVKText, HeaderPatternNeedsFourDigitsEach) {
    const auto p = FindUVKHeaderParameters("УВК-2 З0360,Ш0005 ...");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->Records, 360);
    EXPECT_EQ(p->Step, 5);
    for (const char *text : {"З036,Ш0005", "З12345,Ш0005", "З0360, Ш0005", "Z0360,Ш0005", "з0360,ш0005", ""}) {
        EXPECT_FALSE(FindUVKHeaderParameters(text).has_value()) << text;
    }
}

// --- the reader -----------------------------------------------------------------

TEST(UVKFileFormat, EmptyStreamGivesNothing) {
    const auto r = Read("");
    EXPECT_TRUE(r->po.empty());
    EXPECT_TRUE(r->po3.empty());
    EXPECT_TRUE(r->da.empty());
}

TEST(UVKFileFormat, NoBlankLineMeansNoRecords) {
    EXPECT_TRUE(Read("header\r\n1\t2\t3\t4\t5\r\n1\t2\t3\t4\t5\r\nlast\r\n")->po.empty());
    EXPECT_TRUE(Read("only one line")->po.empty());
}

TEST(UVKFileFormat, ReadsFieldsThreeToFiveAndNeverTheLastLine) {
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
    for (const Case &c : cases) {
        const auto r = Read(c.header + "\r\n\r\n1\t\t1\t1\t1\r\n1\t\t1\t1\t1\r\n1\t\t1\t1\t1\r\nend");
        ASSERT_EQ(r->da.size(), 3u) << c.name;
        EXPECT_EQ(r->da[1], c.step / 86400) << c.name;
        EXPECT_EQ(r->da[2], 2 * c.step / 86400) << c.name;
    }
}

TEST(UVKFileFormat, BadRecordsFailTheLoad) {
    const std::string head = "h\r\n\r\n";
    EXPECT_EQ(ErrorOf(head + "1 00:00:05 12.5 0 0.25\r\nend"), "Range check error");
    EXPECT_EQ(ErrorOf(head + "1\t2\t3\t4\r\nend"), "Range check error");
    EXPECT_EQ(ErrorOf(head + "1\t2\t3\t4\t5\r\n1\t2\t3\r\nend"), "Range check error");
    EXPECT_EQ(ErrorOf(head + "1\t2\t12,5\t4\t5\r\nend"), "'12,5' is not a valid floating point value");
    EXPECT_EQ(ErrorOf(head + "1\t2\t3\t4\tx5\r\nend"), "'x5' is not a valid floating point value");
    // The last line is never read, so nothing there can fail.
    EXPECT_EQ(ErrorOf(head + "1\t2\t3\t4\t5\r\ngarbage"), "no error");
}

TEST(UVKFileFormat, BlankLineMayHoldSpacesAndControls) {
    EXPECT_EQ(Vec(Read("h\r\n \t\x1A\r\n1\t\t5\t\t\r\nend")->po), std::vector<float>{5});
}

TEST(UVKRAWFileFormat, KeepsTheBytesAndReadsTheSameChannels) {
    const std::string text = "\x93\x82\x8A " + Params("0002", "0010") + "\r\n\r\n1\t\t1.5\t2\t3\r\n2\t\t4\t5\t6\r\n\x1A\x1A";
    TMemoryStream s(ToBytes(text));
    TUVKRAWFileFormat raw;
    raw.LoadFromStream(s);
    const auto plain = Read(text);
    EXPECT_EQ(raw.RAW.Data(), ToBytes(text));
    EXPECT_EQ(Vec(raw.po), Vec(plain->po));
    EXPECT_EQ(Vec(raw.po2), Vec(plain->po2));
    EXPECT_EQ(Vec(raw.po3), Vec(plain->po3));
    EXPECT_EQ(std::vector<double>(raw.da.begin(), raw.da.end()), std::vector<double>(plain->da.begin(), plain->da.end()));
    EXPECT_EQ(raw.da[1], 10.0 / 86400);
}

TEST(UVKFileFormat, ReadsFromPositionZeroWhateverTheStreamPosition) {
    TMemoryStream s(ToBytes("h\r\n\r\n1\t\t5\t6\t7\r\nend"));
    s.Seek(4);
    TUVKFileFormat r;
    r.LoadFromStream(s);
    EXPECT_EQ(Vec(r.po), std::vector<float>{5});
}

}  // namespace
}  // namespace velinta
