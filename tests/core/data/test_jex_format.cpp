/*
 * Checks the JEX reader. JexImage builds a 98-byte header followed by five-byte records: three
 * duration bytes sit at offset 4, and six BCD date bytes at offset 7 in the order second, minute,
 * hour, day, month, year. Load parses the image through ReadJEX from a memory source. The tests
 * fix how duration and start are read and how each record becomes two voltage series and a time
 * point. They also cover which start dates fail with which message, and how streams too short for
 * the date fields fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "core/common/errors.h"
#include "core/data/jex_format.h"

using namespace velinta;

namespace {

// A JEX image: the header of the examples (3600 s from 24.12.2023 09:15:30)
// with the given date bytes, followed by raw record bytes.
Bytes JexImage(std::vector<std::uint8_t> records,
               std::array<std::uint8_t, 6> date = {0x30, 0x15, 0x09, 0x24, 0x12, 0x23}) {
    // Every byte outside the duration and date fields is 0xEE, so the tests also show those bytes
    // don't change the parsed values. Records begin at offset 98.
    Bytes b(98 + records.size(), 0xEE);
    // Read little-endian, 0x10, 0x0E, 0x00 give 0x000E10 = 3600 s, which the first test expects as
    // 1 h 0 min 0 s.
    b[4] = 0x10;
    b[5] = 0x0E;
    b[6] = 0x00;
    for (int i = 0; i < 6; ++i) b[7 + i] = date[i];
    std::copy(records.begin(), records.end(), b.begin() + 98);
    return b;
}

TLoadedRecord Load(const Bytes &bytes) {
    TMemorySource in(bytes);
    return ReadJEX(in);
}

}  // namespace

TEST(JEXFileFormat, ReadsHeaderDurationAndStart) {
    const TLoadedRecord r = Load(JexImage({}));
    EXPECT_EQ(r.DurHour, 1);
    EXPECT_EQ(r.DurMin, 0);
    EXPECT_EQ(r.DurSec, 0);
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", r.Date), "24.12.2023 09:15:30");
    EXPECT_TRUE(r.po.empty());
    EXPECT_TRUE(r.da.empty());
}

TEST(JEXFileFormat, ConvertsRecordsAndIgnoresATrailingPartialRecord) {
    // 0x80 0x00 0x00: code 2048 -> 0 V, byte 0 -> 1.25; 0x0F 0xFF: low nibble unread -> code 255.
    const TLoadedRecord r = Load(JexImage({0x80, 0x00, 0x00, 1, 2,  //
                                           0x0F, 0xFF, 0xFF, 3, 4,  //
                                           0xFF, 0xFF, 0x80, 0, 0,  //
                                           0x12, 0x34, 0x56}));     // 3 bytes: no record
    ASSERT_EQ(r.po.size(), 3u);
    ASSERT_EQ(r.po2.size(), 3u);
    ASSERT_EQ(r.da.size(), 3u);
    EXPECT_EQ(r.po[0], 0.0f);
    EXPECT_EQ(r.po2[0], 1.25f);
    // Code 255 gives (2048 − 255) × 100/2048 = 87.548828125. Every expected voltage in this test
    // fits (2048 − code) × 100/2048.
    EXPECT_EQ(r.po[1], 87.548828125f);
    // The third byte 0xFF gives 1.25 − 255 × 1.25/255, which is zero up to float rounding.
    EXPECT_NEAR(r.po2[1], 0.0f, 1e-6f);
    EXPECT_EQ(r.po[2], -99.951171875f);  // code 4095
    EXPECT_EQ(r.po2[2], static_cast<float>(1.25 + 128 * static_cast<double>(-1.25f / 255.0f)));
    EXPECT_DOUBLE_EQ(r.da[0], r.Date);
    // Records are one second apart, so the third lies 2 s after 09:15:30.
    EXPECT_EQ(FormatDateTime("hh:nn:ss", r.da[2]), "09:15:32");
}

TEST(JEXFileFormat, DurationComesFromTheHeaderOnly) {
    Bytes b = JexImage({0x80, 0, 0, 0, 0});
    b[4] = 0xFF;
    b[5] = 0xFF;
    // 16777215 s = 4660 h (16776000 s) + 1215 s, and 1215 s = 20 min 15 s. Only one record
    // follows, so the duration cannot come from the record count.
    b[6] = 0xFF;  // 16777215 s
    const TLoadedRecord r = Load(b);
    EXPECT_EQ(r.DurHour, 4660);
    EXPECT_EQ(r.DurMin, 20);
    EXPECT_EQ(r.DurSec, 15);
    EXPECT_EQ(r.po.size(), 1u);
}

TEST(JEXFileFormat, RejectsStartsThatDoNotExist) {
    struct Case {
        std::array<std::uint8_t, 6> date;
        const char *message;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00, 0x01, 0x23}, "Invalid argument to date encode"},  // day 0
        {{0x00, 0x00, 0x00, 0x01, 0x13, 0x23}, "Invalid argument to date encode"},  // month 13
        {{0x00, 0x00, 0x00, 0x29, 0x02, 0x23}, "Invalid argument to date encode"},  // 29.02.2023
        {{0x00, 0x00, 0x24, 0x01, 0x01, 0x23}, "Invalid argument to time encode"},  // hour 24
        {{0x60, 0x00, 0x00, 0x01, 0x01, 0x23}, "Invalid argument to time encode"},  // second 60
        {{0x00, 0x1A, 0x00, 0x01, 0x01, 0x23}, nullptr},                            // 0x1A reads as minute 20
        {{0x00, 0x00, 0x00, 0x29, 0x02, 0x24}, nullptr},                            // 29.02.2024 exists
    };
    // Entries with a null message must load. Every other entry must throw an Exception carrying
    // exactly that message.
    for (const Case &c : cases) {
        if (c.message == nullptr) {
            EXPECT_NO_THROW(Load(JexImage({}, c.date)));
            continue;
        }
        try {
            Load(JexImage({}, c.date));
            ADD_FAILURE() << "no failure for " << int(c.date[3]) << "." << int(c.date[4]);
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(JEXFileFormat, ShortStreamsFailWithoutReadingBeyondTheEnd) {
    // Below 13 bytes the date field (offsets 7..12) is incomplete, so each of these sizes must
    // throw.
    for (std::size_t size : {0u, 4u, 12u}) {
        EXPECT_THROW(Load(Bytes(size, 0x11)), Exception) << size;
    }
    // 13..97 bytes: a header without records.
    Bytes b = JexImage({});
    // Cut right after the year byte: the header still parses and yields no records.
    b.resize(13);
    EXPECT_TRUE(Load(b).po.empty());
}

TEST(JEXFileFormat, BCDToIntCountsDigitsAboveNineWithTheirValue) {
    EXPECT_EQ(BCDToInt(0x23), 23);
    // A digit above nine still counts with its value: 0x1A = 1 × 10 + 10 = 20 and 0xFF = 15 × 10 +
    // 15 = 165.
    EXPECT_EQ(BCDToInt(0x1A), 20);
    EXPECT_EQ(BCDToInt(0xFF), 165);
    EXPECT_EQ(BCDToInt(0x123), 23);  // only the low byte
}
