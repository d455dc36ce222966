/*
 * Checks the trimming helpers and the byte-dump helpers that log lines are built from. Trim,
 * TrimLeft and TrimRight drop spaces and control bytes only at the chosen ends. ByteToChar turns a
 * byte into a printable character. PrintableText, HexList, DoDump and BToStr render a byte vector
 * as text, a hex list, both together, or hex with a trailing space per byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/text_helpers.h"

namespace velinta {
namespace {

TEST(Trim, DropsSpacesAndControlCharactersAtTheEndsOnly) {
    const struct {
        const char *in, *both, *left, *right;
    } cases[] = {
        {" \t a b \r\n", "a b", "a b \r\n", " \t a b"},
        {"\x01x\x1F", "x", "x\x1F", "\x01x"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        // 0x21 and the bytes above 0x7F (UTF-8 and OEM letters) are text.
        {"!\xD0\x97!", "!\xD0\x97!", "!\xD0\x97!", "!\xD0\x97!"},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
    };
    // Every input goes through all three variants, so "   " shows that blank-only text trims to
    // empty from either side.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Trim(c.in), c.both);
        EXPECT_EQ(TrimLeft(c.in), c.left);
        EXPECT_EQ(TrimRight(c.in), c.right);
    }
}

TEST(LogBytes, ByteToCharKeepsOnlyAsciiLettersAndDigits) {
    const std::string kept = "09AZaz";
    // The two ends of each kept range (0-9, A-Z, a-z) must come back unchanged; the loop below
    // checks the byte just outside each end.
    for (const char c : kept) EXPECT_EQ(ByteToChar(static_cast<std::uint8_t>(c)), c);
    // The neighbours of each range and bytes outside ASCII.
    for (const int b : {0x00, 0x20, 0x2F, 0x3A, 0x40, 0x5B, 0x60, 0x7B, 0x7F, 0x80, 0xC7, 0xD0, 0xFF}) {
        EXPECT_EQ(ByteToChar(static_cast<std::uint8_t>(b)), '.') << "byte " << b;
    }
}

TEST(LogBytes, DumpsAsTheLogLinesShowThem) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char *printable, *hexList, *dump, *bToStr;
    } cases[] = {
        {{0x43, 0x15}, "C.", "43 15", "C. (43 15)", "43 15 "},
        {{0x41, 0x00, 0xFF}, "A..", "41 00 FF", "A.. (41 00 FF)", "41 00 FF "},
        {{0x01, 0xFE, 0x7A, 0x30}, "..z0", "01 FE 7A 30", "..z0 (01 FE 7A 30)", "01 FE 7A 30 "},
        {{}, "", "", " ()", ""},
    };
    // For {0x43, 0x15}, 0x43 shows as 'C' and the control byte 0x15 as '.'. With no bytes, DoDump
    // still writes its space and parentheses, giving " ()", while BToStr gives "".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hexList);
        EXPECT_EQ(PrintableText(c.bytes), c.printable);
        EXPECT_EQ(HexList(c.bytes), c.hexList);
        EXPECT_EQ(DoDump(c.bytes), c.dump);
        EXPECT_EQ(BToStr(c.bytes), c.bToStr);
    }
}

}  // namespace
}  // namespace velinta
