/*
 * Checks the XMODEM helpers on their own: the CRC over a counted prefix of a text, the
 * one-byte-per-character conversion of strings, and the layout of a built packet. The packet test
 * recomputes the CRC with the same CheckCRCCalc, so it checks where the CRC sits and its byte
 * order, not its value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/errors.h"
#include "core/protocol/xmodem_helpers.h"

namespace velinta {
namespace {

struct CrcCase {
    std::string text;
    // How many leading characters the CRC covers; it may be shorter than text.
    std::size_t n;
    std::uint16_t crc;
};

TEST(XModemCrc, MatchesCrc16Xmodem) {
    const std::vector<CrcCase> cases = {
        {"123456789", 9, 0x31C3},
        {"", 0, 0x0000},
        {"A", 1, 0x58E5},
        // Only the first n characters count.
        {"123456789tail", 9, 0x31C3},
        // Bytes with the top bit set are not sign-extended.
        {std::string("\xFF", 1), 1, 0x1EF0},
    };
    for (const CrcCase &c : cases) {
        EXPECT_EQ(CheckCRCCalc(c.text, c.n), c.crc) << "text of " << c.text.size() << " bytes, n = " << c.n;
    }
}

// A count of 500 over nine characters gives the same CRC as a count of 9.
TEST(XModemCrc, CountBeyondTheTextStopsAtItsEnd) { EXPECT_EQ(CheckCRCCalc("123456789", 500), 0x31C3); }

TEST(XModemLogHelpers, StringToBytesTakesEveryCharacterAsOneByte) {
    EXPECT_EQ(StringToBytes(std::string("\x01\xFF"
                                        "C\x00",
                                        4)),
              (Bytes{0x01, 0xFF, 0x43, 0x00}));
}

TEST(XModemPacket, BuildsNumberComplementPaddedDataAndCrc) {
    const Bytes data = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const auto packet = BuildXModemPacket(0xFF, data);
    // 3 header bytes, 128 payload bytes and 2 CRC bytes make 133.
    ASSERT_EQ(packet.size(), 133u);
    EXPECT_EQ(packet[0], kSoh);
    EXPECT_EQ(packet[1], 0xFF);
    EXPECT_EQ(packet[2], 0x00);
    EXPECT_EQ(Bytes(packet.begin() + 3, packet.begin() + 12), data);
    // Nine data bytes fill indexes 3 to 11, leaving 119 padding bytes at 12 to 130.
    for (std::size_t i = 12; i < 131; ++i) ASSERT_EQ(packet[i], kPadding) << i;
    const std::uint16_t crc = CheckCRCCalc(std::span(packet).subspan(3, 128));
    // The CRC is stored high byte first.
    EXPECT_EQ(packet[131], crc >> 8);
    EXPECT_EQ(packet[132], crc & 0xFF);
    // A payload of 129 bytes, one over the block size, is rejected.
    EXPECT_THROW(BuildXModemPacket(1, Bytes(129, 0)), ERangeError);
}

}  // namespace
}  // namespace velinta
