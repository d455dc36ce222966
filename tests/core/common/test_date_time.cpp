/*
 * Checks the calendar code that stores a moment as a day count plus the time as a fraction of a
 * day. EncodeDate and EncodeTime build the two parts, and their sum goes through FormatDateTime,
 * DecodeDateTime and OnDifferentDays. Dates and times that do not exist must throw an Exception
 * with a fixed message. Leap years must follow the Gregorian rule, both in DaysInMonth and in the
 * day count itself.
 */
#include <gtest/gtest.h>

#include "core/common/date_time.h"
#include "core/common/errors.h"

using namespace velinta;

// Day zero is 30 December 1899, so 1 January 1900 is two days later. A time is its share of 86400
// seconds, so noon gives 0.5.
TEST(DateTime, EncodesDaysSince18991230) {
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2023, 12, 24), 45284.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(0, 0, 1), 1.0 / 86400.0);
}

TEST(DateTime, RejectsDatesAndTimesThatDoNotExist) {
    struct Case {
        int y, m, d;
    };
    // Each case breaks one rule: 29 February in a common year, or in 1900 (a century not divisible
    // by 400); month 0 or 13; day 0; the 31st of a 30-day month; year 0.
    for (const Case c : {Case{2023, 2, 29}, Case{2023, 0, 1}, Case{2023, 13, 1}, Case{2023, 1, 0}, Case{2023, 4, 31},
                         Case{1900, 2, 29}, Case{0, 1, 1}}) {
        try {
            EncodeDate(c.y, c.m, c.d);
            ADD_FAILURE() << c.y << "-" << c.m << "-" << c.d;
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
    struct TimeCase {
        int h, n, s;
    };
    // Hours stop at 23, and minutes and seconds at 59. The end of a day as 24:00:00 is refused,
    // and so is a negative hour.
    for (const TimeCase c : {TimeCase{24, 0, 0}, TimeCase{0, 60, 0}, TimeCase{0, 0, 60}, TimeCase{-1, 0, 0}}) {
        try {
            EncodeTime(c.h, c.n, c.s);
            ADD_FAILURE() << c.h << ":" << c.n << ":" << c.s;
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "Invalid argument to time encode");
        }
    }
}

TEST(DateTime, FormatsPatternsAndRoundTripsThroughDecode) {
    const TDateTime t = EncodeDate(2023, 12, 24) + EncodeTime(9, 15, 30);
    EXPECT_EQ(FormatDateTime("dd.mm.yy", t), "24.12.23");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", t), "09:15:30");
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", 0.0), "30.12.1899 00:00:00.000");
    // Accumulated seconds land on whole seconds despite binary fractions.
    EXPECT_EQ(FormatDateTime("hh:nn:ss", t + 7199.0 / 86400.0), "11:15:29");
    // Just below midnight rounds into the next day, never to "24:00:00".
    EXPECT_EQ(FormatDateTime("dd hh:nn:ss", EncodeDate(2024, 2, 28) + 0.99999999999), "29 00:00:00");

    // Round trip over the last day of January, February and December, across leap, common and
    // century years up to 9999. The time 23:59:58 checks that the fraction never pushes the
    // decoded date into the next day.
    for (int year : {1900, 1999, 2000, 2024, 2100, 9999}) {
        for (int month : {1, 2, 12}) {
            const int day = DaysInMonth(year, month);
            const DateTimeParts p = DecodeDateTime(EncodeDate(year, month, day) + EncodeTime(23, 59, 58));
            EXPECT_EQ(p.year, year);
            EXPECT_EQ(p.month, month);
            EXPECT_EQ(p.day, day);
            EXPECT_EQ(p.second, 58);
        }
    }
}

TEST(DateTime, LeapYearsFollowTheGregorianCenturyRule) {
    struct Case {
        int year;
        bool leap;
    };
    for (const Case c : {Case{2023, false}, Case{2024, true}, Case{1900, false}, Case{2100, false}, Case{2000, true},
                         Case{2400, true}}) {
        EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(DaysInMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
        // The day count runs through February: one more day in a leap year.
        EXPECT_DOUBLE_EQ(EncodeDate(c.year, 3, 1) - EncodeDate(c.year, 2, 28), c.leap ? 2.0 : 1.0) << c.year;
    }
    EXPECT_DOUBLE_EQ(EncodeDate(2000, 2, 29), 36585.0);
}

TEST(DateTime, OnDifferentDaysComparesTheDaysAsShown) {
    const TDateTime day = EncodeDate(2024, 12, 31);
    // One millisecond as a fraction of a day. The cases sit within a millisecond of midnight,
    // where the rounding of the shown time decides the day.
    const double ms = 1.0 / 86400000.0;
    struct Case {
        TDateTime a, b;
        bool different;
    };
    for (const Case c : {
             Case{day + EncodeTime(0, 0, 0), day + EncodeTime(23, 59, 59), false},
             Case{day + EncodeTime(23, 59, 59), day + 1.0, true},  // New Year's midnight
             Case{day + 1.0 - 0.4 * ms, day + 1.0, false},         // shown as 00:00:00.000 of the next day
             Case{day + 1.0 - 0.6 * ms, day + 1.0, true},          // shown as 23:59:59.999
             Case{day + 1.0 - 1.0 * ms, day + 1.0, true},          // 23:59:59.999 is still the old day
             Case{day + 3.5, day + 3.25, false},
             Case{day, day - 1.0, true},
         }) {
        // Checked in both orders, so the comparison must be symmetric. The message shows both
        // values to the millisecond to explain a failure.
        EXPECT_EQ(OnDifferentDays(c.a, c.b), c.different) << FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", c.a) << " / "
                                                          << FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", c.b);
        EXPECT_EQ(OnDifferentDays(c.b, c.a), c.different);
    }
}
