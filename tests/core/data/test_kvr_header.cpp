/*
 * Tests the 17-byte KVR header and its helpers: BCD conversion, clock-byte decoders that drop
 * spare high bits, and an 8-bit checksum. It also covers TKVRHeader::Decode and Encode together
 * with the measurement byte. Decode fills First, a 24-bit word count, the fast-mode flag, the
 * TKVRMeasure fields, the clock fields and the device, and sets ChecksumValid from the last byte.
 * Encode writes those fields back with a freshly summed last byte. Start joins month, day, hour
 * and minute with a given year and refuses combinations that are no real date or time.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/common/errors.h"
#include "core/data/bcd.h"
#include "core/data/kvr_header.h"

namespace velinta {
namespace {

using HeaderBytes = std::array<std::uint8_t, kKVRHeaderSize>;

TEST(BCD, EncodesTwoDigitsAndDecodesDigitsAboveNineWithTheirValue) {
    struct Case {
        int value;
        std::uint8_t bcd;
    } cases[] = {{0, 0x00}, {9, 0x09}, {10, 0x10}, {15, 0x15}, {59, 0x59}, {99, 0x99}};
    for (const Case &c : cases) {
        EXPECT_EQ(ToBCD(c.value), c.bcd) << c.value;
        EXPECT_EQ(FromBCD(c.bcd), c.value) << c.value;
    }
    // FromBCD rejects no digit: 0x1A = 1 × 10 + 10 = 20 and 0xFF = 15 × 10 + 15 = 165.
    EXPECT_EQ(FromBCD(0x1A), 20);
    EXPECT_EQ(FromBCD(0xFF), 165);
}

TEST(KVRHeader, ClockBytesIgnoreTheirSpareHighBits) {
    EXPECT_EQ(DecodeClockMinute(0x59), 59);
    EXPECT_EQ(DecodeClockHour(0x23), 23);
    EXPECT_EQ(DecodeClockHour(0xE3), 23);  // bits 6-7 dropped
    EXPECT_EQ(DecodeClockDay(0x49), 9);    // the program's year bits 6-7
    EXPECT_EQ(DecodeClockDay(0x31), 31);
    EXPECT_EQ(DecodeClockMonth(0x12), 12);
    // The month keeps its low five bits, so 0xE8 gives 0x08.
    EXPECT_EQ(DecodeClockMonth(0xE8), 8);
    EXPECT_EQ(DecodeClockMonth(0x13), 13);  // no valid month, but what the byte says
}

TEST(KVRHeader, ChecksumSumsModulo256) {
    const std::vector<std::uint8_t> wraps = {0x01, 0x02, 0xFF};
    // 1 + 2 + 255 = 258, and 258 mod 256 = 2. 600 × 0x80 = 76800 = 300 × 256, which sums to 0.
    EXPECT_EQ(ByteSum8(wraps), 0x02);
    EXPECT_EQ(ByteSum8({}), 0x00);
    EXPECT_EQ(ByteSum8(std::vector<std::uint8_t>(600, 0x80)), 0x00);
}

// The example of the layout comment.
TEST(KVRHeader, DecodesTheDocumentedExample) {
    // Bytes 1..3 hold the word count low byte first (0x00012C = 300), byte 5 the measurement, and
    // bytes 10..13 the minute, hour, day and month in BCD. Bytes 14..15 hold the device high byte
    // first (0x0102 = 258). Byte 16 is the sum of bytes 0..15: 0x2C + 0x01 + 0x93 + 0x30 + 0x12 +
    // 0x15 + 0x08 + 0x01 + 0x02 = 290, and 290 mod 256 = 0x22.
    const HeaderBytes bytes = {0x00, 0x2C, 0x01, 0x00, 0x00, 0x93, 0x00, 0x00, 0x00,
                               0x00, 0x30, 0x12, 0x15, 0x08, 0x01, 0x02, 0x22};
    const TKVRHeader h = TKVRHeader::Decode(bytes);
    EXPECT_TRUE(h.ChecksumValid);
    EXPECT_EQ(h.WordCount, 300u);
    EXPECT_FALSE(h.FastMode);
    EXPECT_EQ(h.Measure.IntervalCode, 3u);
    EXPECT_EQ(h.Period(), 5.0f);
    EXPECT_EQ(h.Measure.Channels(), 2u);
    EXPECT_EQ(h.Measure.RangeCode, 0u);
    EXPECT_TRUE(h.Measure.FixedRange);
    EXPECT_EQ(h.Month, 8);
    EXPECT_EQ(h.Day, 15);
    EXPECT_EQ(h.Hour, 12);
    EXPECT_EQ(h.Minute, 30);
    EXPECT_EQ(h.Device, 258);
    EXPECT_EQ(h.Start(2023), EncodeDate(2023, 8, 15) + EncodeTime(12, 30, 0));
    EXPECT_EQ(h.Encode(), bytes);

    HeaderBytes damaged = bytes;
    // Flipping one bit of a zero byte changes the sum, so the stored checksum no longer matches.
    damaged[3] ^= 0x01;
    EXPECT_FALSE(TKVRHeader::Decode(damaged).ChecksumValid);
}

TEST(KVRHeader, DecodesMeasurementByteAndFlags) {
    struct Case {
        std::uint8_t byte4, byte5;
        unsigned interval, channels, range;
        bool fixed;
        float period;
    } cases[] = {
        {0x00, 0x93, 3, 2, 0, true, 5.0f},                                           // 5 s, two channels, 100 V, fixed
        {0x10, 0x13, 3, 2, 0, false, 0.0006f},                                       // fast mode, two channels
        {0x10, 0x03, 3, 1, 0, false, 0.0003f},                                       // fast mode, one channel
        {0xEF, 0x60, 0, 1, 3, false, 0.5f},                                          // only bit 4 of byte 4 counts
        {0x00, 0x28, 8, 1, 1, false, 120.0f},  {0x00, 0x0C, 12, 1, 0, false, 0.0f},  // no programmable period
        {0x00, 0xA1, 1, 1, 1, true, 1.0f},
    };
    // Byte 5 splits into the interval code (bits 0..3), the channel flag (bit 4, set for two
    // channels), the range code (bits 5..6) and the fixed-range flag (bit 7). In fast mode the
    // period depends on the channel count (0.0003 or 0.0006). Interval code 12 reads as period 0.
    for (const Case &c : cases) {
        const HeaderBytes b = {0, 0x2C, 0x01, 0x00, c.byte4, c.byte5, 0,    0, 0,
                               0, 0x30, 0x12, 0x15, 0x08,    0x01,    0x02, 0};
        const TKVRHeader h = TKVRHeader::Decode(b);
        EXPECT_EQ(h.Measure.IntervalCode, c.interval) << int(c.byte5);
        EXPECT_EQ(h.Measure.Channels(), c.channels) << int(c.byte5);
        EXPECT_EQ(h.Measure.RangeCode, c.range) << int(c.byte5);
        EXPECT_EQ(h.Measure.FixedRange, c.fixed) << int(c.byte5);
        EXPECT_EQ(h.Period(), c.period) << int(c.byte5);
        EXPECT_EQ(h.Measure.Encode(), c.byte5);
        // The last byte is 0 in every case, so each must report a checksum mismatch.
        EXPECT_FALSE(h.ChecksumValid);
    }
}

TEST(KVRHeader, EncodeCutsCodesToTheirBitsAndKeepsTheFirstByte) {
    TKVRMeasure m;
    m.IntervalCode = 9;  // continuous
    m.RangeCode = 4;     // automatic
    // Range code 4 has no bits in the two-bit range field and leaves it 0. Only interval code 9
    // remains, giving 0x09.
    EXPECT_EQ(m.Encode(), 0x09);

    TKVRHeader h;
    h.First = 0x01;
    h.WordCount = 0x1FFFFFF;  // only 24 bits travel
    h.FastMode = true;
    h.Month = 12;
    h.Day = 31;
    h.Hour = 23;
    h.Minute = 59;
    h.Device = 0xABCD;
    const HeaderBytes b = h.Encode();
    // The expected checksum is the sum of bytes 0..15 of the expected image, cut to 8 bits.
    constexpr auto kSum = static_cast<std::uint8_t>(0x01 + 3 * 0xFF + 0x10 + 0x59 + 0x23 + 0x31 + 0x12 + 0xAB + 0xCD);
    const HeaderBytes expected = {0x01, 0xFF, 0xFF, 0xFF, 0x10, 0x00, 0,    0,   0,
                                  0,    0x59, 0x23, 0x31, 0x12, 0xAB, 0xCD, kSum};
    EXPECT_EQ(b, expected);
    const TKVRHeader back = TKVRHeader::Decode(b);
    EXPECT_TRUE(back.ChecksumValid);
    EXPECT_EQ(back.First, 0x01);
    // 0x1FFFFFF is cut to its low 24 bits, 0xFFFFFF, which must read back as kKVRMaxWords.
    EXPECT_EQ(back.WordCount, kKVRMaxWords);
    EXPECT_EQ(back.Device, 0xABCD);
}

TEST(KVRHeader, StartRefusesDatesAndTimesThatDoNotExist) {
    struct Case {
        int month, day, hour, minute, year;
        const char *message;  // nullptr: a date
    } cases[] = {
        {2, 29, 0, 0, 2024, nullptr},
        {2, 29, 0, 0, 2023, "Invalid argument to date encode"},
        {13, 1, 0, 0, 2023, "Invalid argument to date encode"},
        {4, 31, 0, 0, 2023, "Invalid argument to date encode"},
        // The date is checked first.
        {0, 1, 24, 0, 2023, "Invalid argument to date encode"},
        {1, 1, 24, 0, 2023, "Invalid argument to time encode"},
        {1, 1, 0, 60, 2023, "Invalid argument to time encode"},
    };
    for (const Case &c : cases) {
        TKVRHeader h;
        h.Month = c.month;
        h.Day = c.day;
        h.Hour = c.hour;
        h.Minute = c.minute;
        try {
            const TDateTime start = h.Start(c.year);
            // Reaching this line means Start accepted the date, which only the null-message cases
            // may do.
            EXPECT_EQ(c.message, nullptr) << c.month << "/" << c.day << " " << c.hour << ":" << c.minute;
            EXPECT_EQ(start, EncodeDate(c.year, c.month, c.day) + EncodeTime(c.hour, c.minute, 0));
        } catch (const Exception &e) {
            ASSERT_NE(c.message, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace velinta
