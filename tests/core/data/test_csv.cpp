#include <gtest/gtest.h>

#include <cmath>

#include "core/data/jex_data.h"

using namespace velinta;

namespace {

std::string Export(const TJEXData &record, char sep) {
    TMemoryStream out;
    record.ExportToStream(out, sep);
    return std::string(out.Data().begin(), out.Data().end());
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
    EXPECT_EQ(Export(record, ','), "1,5;2;0;\r\n-3;0,5;0;\r\n7,62939453125E-6;0;0;\r\n");
    EXPECT_EQ(Export(record, '.'), "1.5;2;0;\r\n-3;0.5;0;\r\n7.62939453125E-6;0;0;\r\n");
}

TEST(CsvExport, WritesTheStoredFloatNotTheDecimalTyped) {
    TJEXData record;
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

TEST(CsvExport, WritesAtTheStreamPosition) {
    TJEXData record;
    record.po = {1.5f};
    TMemoryStream fresh;
    record.ExportToStream(fresh, '.');
    EXPECT_EQ(fresh.Position(), fresh.Size());
    record.ExportToStream(fresh, '.');
    EXPECT_EQ(std::string(fresh.Data().begin(), fresh.Data().end()), "1.5;0;0;\r\n1.5;0;0;\r\n");

    TMemoryStream used(Bytes{'a', 'b', 'c', 'd'});
    used.Seek(1);
    record.ExportToStream(used, ',');
    EXPECT_EQ(std::string(used.Data().begin(), used.Data().end()), "a1,5;0;0;\r\n");
}
