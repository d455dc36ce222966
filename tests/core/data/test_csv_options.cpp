// The CSV export's options for spreadsheets: header, time column, time range.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/common/date_time.h"
#include "core/common/errors.h"
#include "core/data/jex_data.h"
#include "support/temp_dir.h"

using namespace velinta;

namespace {

// A KVR-like record: samples `period` seconds apart from `start`, as the loaders lay out the
// time axis (start + i * period / 86400).
TJEXData Record(TDateTime start, double period, std::vector<float> ch1, std::vector<float> ch2 = {}) {
    // Channels are the header's three column names in order. po2 is padded with zeros to po's
    // length. da holds one stamp per sample, computed as the loaders compute them.
    TJEXData r;
    r.Channels = {"Uк1 [В]", "Uк2 [В]", "Uп [В]"};
    r.Date = start;
    r.po.assign(ch1.begin(), ch1.end());
    r.po2.assign(ch2.begin(), ch2.end());
    r.po2.resize(r.po.size(), 0);
    for (std::size_t i = 0; i < r.po.size(); ++i) r.da.push_back(start + static_cast<double>(i) * period / 86400);
    return r;
}

// EncodeDate gives the day count and EncodeTime the fraction of a day; their sum is the TDateTime.
TDateTime At(int y, int mo, int d, int h, int mi, int s) { return EncodeDate(y, mo, d) + EncodeTime(h, mi, s); }

// Exporting to a memory stream lets the cases compare bytes without touching a file.
std::string Export(const TJEXData &record, char sep, const TCsvOptions &options) {
    TMemoryStream out;
    record.ExportToStream(out, sep, options);
    return std::string(out.Data().begin(), out.Data().end());
}

// An empty bound leaves that side of the range open.
TCsvOptions Options(bool header, TCsvTime time, std::optional<double> from = {}, std::optional<double> to = {}) {
    TCsvOptions o;
    o.Header = header;
    o.Time = time;
    o.FromSeconds = from;
    o.ToSeconds = to;
    return o;
}

// With a time column, the header gains "Время" for clock times or "Время [с]" for seconds. Clock
// times carry no decimals, three or six, whichever the period needs. Seconds use the export's
// decimal separator, so 0.5 s becomes "0,5".
TEST(CsvOptions, FirstLinesByteForByte) {
    const TDateTime morning = At(2023, 12, 24, 9, 15, 30);
    struct Case {
        const char *name;
        TJEXData record;
        char sep;
        TCsvOptions options;
        std::string text;
    };
    const Case cases[] = {
        {"no options: the classic lines", Record(morning, 1, {1.5f, -3}), ',', {}, "1,5;0;0;\r\n-3;0;0;\r\n"},
        {"header only", Record(morning, 1, {1.5f, -3}), ',', Options(true, TCsvTime::None),
         "Uк1 [В];Uк2 [В];Uп [В];\r\n1,5;0;0;\r\n-3;0;0;\r\n"},
        {"header and clock times, whole seconds", Record(morning, 1, {1.5f, -3, 2}, {0.25f, 0, 0}), ',',
         Options(true, TCsvTime::Iso),
         "Время;Uк1 [В];Uк2 [В];Uп [В];\r\n"
         "2023-12-24T09:15:30;1,5;0,25;0;\r\n"
         "2023-12-24T09:15:31;-3;0;0;\r\n"
         "2023-12-24T09:15:32;2;0;0;\r\n"},
        {"clock times across midnight and the year's end", Record(At(2023, 12, 31, 23, 59, 59), 1, {1, 2}), '.',
         Options(false, TCsvTime::Iso), "2023-12-31T23:59:59;1;0;0;\r\n2024-01-01T00:00:00;2;0;0;\r\n"},
        {"clock times of a quarter-second period: milliseconds", Record(morning, 0.25, {1, 2, 3, 4, 5}), ',',
         Options(false, TCsvTime::Iso),
         "2023-12-24T09:15:30.000;1;0;0;\r\n2023-12-24T09:15:30.250;2;0;0;\r\n"
         "2023-12-24T09:15:30.500;3;0;0;\r\n2023-12-24T09:15:30.750;4;0;0;\r\n"
         "2023-12-24T09:15:31.000;5;0;0;\r\n"},
        // The logger's fast mode: 0.3 ms a channel, 0.6 ms a pair of samples.
        {"clock times of the fast mode: microseconds", Record(morning, 0.0006, {1, 2, 3}), ',',
         Options(false, TCsvTime::Iso),
         "2023-12-24T09:15:30.000000;1;0;0;\r\n2023-12-24T09:15:30.000600;2;0;0;\r\n"
         "2023-12-24T09:15:30.001200;3;0;0;\r\n"},
        // One channel of the fast mode: its float period, 0.3 ms and 14 ps, laid on a day count
        // whose doubles hold 0.6 µs. Each time is still the right microsecond.
        {"clock times of one fast channel", Record(At(2026, 11, 3, 8, 5, 0), 0.0003f, {1, 2, 3, 4, 5, 6, 7, 8}), ',',
         Options(false, TCsvTime::Iso),
         "2026-11-03T08:05:00.000000;1;0;0;\r\n2026-11-03T08:05:00.000300;2;0;0;\r\n"
         "2026-11-03T08:05:00.000600;3;0;0;\r\n2026-11-03T08:05:00.000900;4;0;0;\r\n"
         "2026-11-03T08:05:00.001200;5;0;0;\r\n2026-11-03T08:05:00.001500;6;0;0;\r\n"
         "2026-11-03T08:05:00.001800;7;0;0;\r\n2026-11-03T08:05:00.002100;8;0;0;\r\n"},
        {"header and seconds, with the export's separator", Record(morning, 0.5, {1, 2, 3}), ',',
         Options(true, TCsvTime::Seconds),
         "Время [с];Uк1 [В];Uк2 [В];Uп [В];\r\n0;1;0;0;\r\n0,5;2;0;0;\r\n1;3;0;0;\r\n"},
        {"seconds of the fast mode", Record(morning, 0.0006, {1, 2, 3}), '.', Options(false, TCsvTime::Seconds),
         "0;1;0;0;\r\n0.0006;2;0;0;\r\n0.0012;3;0;0;\r\n"},
        {"seconds of a record without a date", Record(0, 5, {1, 2}), ',', Options(false, TCsvTime::Seconds),
         "0;1;0;0;\r\n5;2;0;0;\r\n"},
        // A record that starts between seconds: its clock times need the decimals, its seconds not.
        {"a start between seconds", Record(morning + 0.5 / 86400, 1, {1, 2}), ',', Options(false, TCsvTime::Iso),
         "2023-12-24T09:15:30.500;1;0;0;\r\n2023-12-24T09:15:31.500;2;0;0;\r\n"},
        {"a start between seconds, in seconds", Record(morning + 0.5 / 86400, 1, {1, 2}), ',',
         Options(false, TCsvTime::Seconds), "0;1;0;0;\r\n1;2;0;0;\r\n"},
        // Both ends of a range are in; the seconds still count from the record's first sample.
        {"a range", Record(morning, 1, {0, 1, 2, 3, 4, 5}), ',', Options(false, TCsvTime::Seconds, 2, 4),
         "2;2;0;0;\r\n3;3;0;0;\r\n4;4;0;0;\r\n"},
        {"a range without a time column", Record(morning, 1, {0, 1, 2, 3, 4, 5}), ',',
         Options(false, TCsvTime::None, 4.5, std::nullopt), "5;0;0;\r\n"},
        {"a range holding no sample: the header alone", Record(morning, 1, {0, 1, 2}), ',',
         Options(true, TCsvTime::Iso, 0.2, 0.8), "Время;Uк1 [В];Uк2 [В];Uп [В];\r\n"},
        {"a range beyond the record", Record(morning, 1, {0, 1, 2}), ',', Options(false, TCsvTime::None, 7, 9), ""},
        {"an empty record with a header", Record(morning, 1, {}), ',', Options(true, TCsvTime::Seconds),
         "Время [с];Uк1 [В];Uк2 [В];Uп [В];\r\n"},
    };
    // Range cases count seconds from the first sample and include both ends: 2 to 4 keeps three
    // lines, 4.5 onwards keeps only sample 5, and 0.2 to 0.8 keeps none.
    for (const Case &c : cases) {
        EXPECT_EQ(Export(c.record, c.sep, c.options), c.text) << c.name;
    }
}

TEST(CsvOptions, RangeEndsMeetSamplesWhoseStampsAreAMicrosecondOff) {
    // Stamps of a long fast recording are sums of a float period: sample 10000 lies near, not at, 6 s.
    const TJEXData r = Record(At(2023, 12, 24, 9, 15, 30), 0.0006f, std::vector<float>(20001, 1.0f));
    // A range from 6 to 6 must still catch sample 10000 even though its stamp is not exactly 6 s
    // after the start, and it must catch no other sample.
    const std::string text = Export(r, '.', Options(false, TCsvTime::Seconds, 6, 6));
    EXPECT_EQ(text, "6;1;0;0;\r\n");
}

TEST(CsvOptions, ClockTimesOfARecordWithoutADateAreRefusedBeforeAnythingIsWritten) {
    // Start 0 means the record has no date, so clock times cannot be written.
    const TJEXData r = Record(0, 1, {1, 2});
    TMemoryStream out;
    EXPECT_THROW(r.ExportToStream(out, ',', Options(true, TCsvTime::Iso)), EConvertError);
    // The refusal comes before any byte is written: the stream stays empty, even with a header
    // requested.
    EXPECT_EQ(out.Size(), 0u);

    const test::TTempDir dir;
    const std::string file = dir.File("out.csv");
    EXPECT_THROW(r.ExportToFile(file, ',', Options(false, TCsvTime::Iso)), EConvertError);
    // On a file, the refused export creates nothing at all, not even a temporary.
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(CsvOptions, AFileAndAStreamHoldTheSameBytes) {
    std::vector<float> values(70000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 977) * 0.25f;
    // 70000 samples at 0.1 s span 7000 s, starting at 23:00 on 28 February of a leap year.
    const TJEXData r = Record(At(2024, 2, 28, 23, 0, 0), 0.1, values, values);
    const TCsvOptions options = Options(true, TCsvTime::Iso, 60, 5000);
    const test::TTempDir dir;
    const std::string file = dir.File("out.csv");
    r.ExportToFile(file, ',', options);
    const Bytes bytes = ReadWholeFile(file);
    const std::string text = Export(r, ',', options);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    // From 60 s to 5000 s at ten samples a second, both ends in, and across the leap day.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 49401);
    // 60 s after the start is 23:01:00, 3600 s crosses midnight into 29 February, and 5000 s is
    // 00:23:20.000, the last line; the next sample, 5000.1 s, lies outside the range.
    EXPECT_NE(text.find("\r\n2024-02-28T23:01:00.000;"), std::string::npos);
    EXPECT_NE(text.find("\r\n2024-02-29T00:00:00.000;"), std::string::npos);
    EXPECT_NE(text.find("\r\n2024-02-29T00:23:20.000;"), std::string::npos);
    EXPECT_EQ(text.find("\r\n2024-02-29T00:23:20.100;"), std::string::npos);
}

}  // namespace
