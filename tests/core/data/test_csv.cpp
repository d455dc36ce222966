/*
 * Checks TJEXData's CSV export through a temporary file. Each sample of po gives one line, with
 * po, po2 and po3 each followed by ';' and the line ended by CR LF. The given character serves as
 * the decimal separator, values missing from a channel are written as 0, and exporting leaves the
 * record unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/data/jex_data.h"
#include "support/temp_dir.h"

using namespace velinta;

namespace {

std::string Export(const TJEXData &record, char sep) {
    const test::TTempDir dir;
    record.ExportToFile(dir.File("out.csv"), sep);
    const Bytes text = ReadWholeFile(dir.File("out.csv"));
    return std::string(text.begin(), text.end());
}

}  // namespace

TEST(CsvExport, EmptyRecordWritesNothing) {
    TJEXData record;
    EXPECT_EQ(Export(record, ','), "");
}

TEST(CsvExport, OneLinePerSampleWithMissingChannelsAsZero) {
    TJEXData record;
    record.po = {1.5f, -3.0f, std::ldexp(1.0f, -17)};
    record.po2 = {2.0f, 0.5f};
    // 2^-17 is exactly 7.62939453125E-6 and is written in full, with an upper-case E. po3 is empty
    // and po2 has no third value, so those columns are 0.
    EXPECT_EQ(Export(record, ','), "1,5;2;0;\r\n-3;0,5;0;\r\n7,62939453125E-6;0;0;\r\n");
    EXPECT_EQ(Export(record, '.'), "1.5;2;0;\r\n-3;0.5;0;\r\n7.62939453125E-6;0;0;\r\n");
}

TEST(CsvExport, WritesTheStoredFloatNotTheDecimalTyped) {
    TJEXData record;
    // Each float is written as its exact value cut to 15 significant digits: 0.1f becomes
    // 0.100000001490116.
    record.po = {0.1f, 1e30f, 1e-30f, 123456.0f};
    record.po2 = {0.1f, 0, 0, 0};
    record.po3 = {12.5f, 0.25f, 0, 0};
    EXPECT_EQ(Export(record, '.'),
              "0.100000001490116;0.100000001490116;12.5;\r\n"
              "1.00000001504747E30;0;0.25;\r\n"
              "1.00000000317108E-30;0;0;\r\n"
              "123456;0;0;\r\n");
}

TEST(CsvExport, LeavesTheRecordUnchanged) {
    TJEXData record;
    record.po = {1.0f};
    record.Meta.Assign(Bytes{1});
    record.Modified = true;
    Export(record, ',');
    EXPECT_TRUE(record.Modified);
    EXPECT_EQ(record.Meta.Size(), 1u);
}
