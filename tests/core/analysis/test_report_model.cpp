#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analysis/report_model.h"
#include "core/common/date_time.h"
#include "core/data/jex_data.h"
#include "core/viewer/statistics.h"
#include "version.h"

namespace velinta {
namespace {

constexpr double kSecond = 1.0 / kSecondsPerDay;
// 24.12.2023 09:15:30
const double kStart = [] {
    TDateTime d = 0;
    TDateTime t = 0;
    TryEncodeDate(2023, 12, 24, d);
    TryEncodeTime(9, 15, 30, 0, t);
    return d + t;
}();

// A record of `values` on channel 1 (and their negatives on channel 2), `period` seconds apart from
// kStart; dated unless `dated` is false, then its stamps count from 0 as a UVK file's do.
TJEXData Record(const std::vector<float> &values, double period, bool dated = true,
                TLoaderKind loader = TLoaderKind::KVR) {
    TJEXData r;
    r.Channels = {"Uк1 [В]", "Uк2 [В]", "Uп [В]"};
    r.Loader = loader;
    const double origin = dated ? kStart : 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        r.da.push_back(origin + static_cast<double>(i) * period * kSecond);
        r.po.push_back(values[i]);
        r.po2.push_back(-values[i]);
    }
    if (dated) {
        r.Date = kStart;
        const int seconds = static_cast<int>(static_cast<double>(values.size()) * period);
        r.DurHour = seconds / 3600;
        r.DurMin = seconds / 60 % 60;
        r.DurSec = seconds % 60;
    }
    return r;
}

struct Fixture {
    TJEXData record;
    TRecordStats stats;
    TReportInput in;

    explicit Fixture(TJEXData r) : record(std::move(r)), stats(record.da, record.po, record.po2, record.po3) {
        in.ProgramName = "Велинта";
        in.FileName = "запись.kvr";
        in.Record = &record;
        in.ViewMin = record.da.front();
        in.ViewMax = record.da.back();
        in.Channels = {0, 1, 2};
        in.DecimalSeparator = ',';
    }
    TReportPage Page() const { return MakeReportPage(in, stats); }
};

std::string Field(const TReportPage &page, const std::string &label) {
    for (const TReportField &f : page.Fields) {
        if (f.Label == label) return f.Value;
    }
    return "(none)";
}

TEST(ReportModel, TitleIsTheFileAndTheProgramCarriesTheBuildsVersion) {
    Fixture f(Record({1, 2, 3}, 1));
    const TReportPage page = f.Page();
    EXPECT_EQ(page.Title, "запись.kvr");
    EXPECT_EQ(page.Program, std::string("Велинта V") + kVersion);
}

TEST(ReportModel, FieldsOfADatedRecordAndOfOneWithoutADate) {
    // 600 samples a second apart: ten minutes, the view is the second half of it.
    std::vector<float> values(600, 1.0f);
    Fixture dated(Record(values, 1));
    dated.in.ViewMin = kStart + 300 * kSecond;
    const TReportPage page = dated.Page();
    EXPECT_EQ(Field(page, "Прибор"), "КВР");
    EXPECT_EQ(Field(page, "Начало"), "24.12.2023 09:15:30");
    EXPECT_EQ(Field(page, "Длительность"), "0:10:00");
    EXPECT_EQ(Field(page, "Период отсчетов"), "1 с");
    EXPECT_EQ(Field(page, "Интервал"), "24.12 09:20:30 – 24.12 09:25:29 (0:04:59)");
    EXPECT_EQ(Field(page, "Отсчетов в интервале"), "300 из 600");

    // Without a date the stamps only tell how long it ran; times count from the first sample.
    Fixture undated(Record(std::vector<float>(7, 1.0f), 0.5, false, TLoaderKind::UVK));
    const TReportPage u = undated.Page();
    EXPECT_EQ(Field(u, "Прибор"), "УВК");
    EXPECT_EQ(Field(u, "Начало"), "нет даты");
    EXPECT_EQ(Field(u, "Длительность"), "0:00:03,000");
    EXPECT_EQ(Field(u, "Период отсчетов"), "0,5 с");
    EXPECT_EQ(Field(u, "Интервал"), "00:00:00,000 – 00:00:03,000 (0:00:03,000)");

    // Fast samples: the record's whole seconds would not say how long it ran.
    Fixture fast(Record(std::vector<float>(7, 1.0f), 0.25));
    EXPECT_EQ(Field(fast.Page(), "Длительность"), "0:00:01,500");
}

TEST(ReportModel, InstrumentAndPeriodTexts) {
    struct Case {
        TLoaderKind loader;
        double period;
        const char *instrument;
        const char *periodText;
    };
    const Case cases[] = {
        {TLoaderKind::KVRRAW, 0.0006, "КВР", "0,0006 с"},
        {TLoaderKind::UVKRAW, 60, "УВК", "60 с"},
        {TLoaderKind::JEX, 1.25, "JEX", "1,25 с"},
        {TLoaderKind::KVR, 3600, "КВР", "3600 с"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instrument + std::string(" ") + c.periodText);
        Fixture f(Record(std::vector<float>(1000, 1.0f), c.period, true, c.loader));
        const TReportPage page = f.Page();
        EXPECT_EQ(Field(page, "Прибор"), c.instrument);
        EXPECT_EQ(Field(page, "Период отсчетов"), c.periodText);
    }
    // A record never loaded from a source has no instrument to name.
    Fixture none(Record({1, 2}, 1));
    none.record.Loader.reset();
    EXPECT_EQ(Field(none.Page(), "Прибор"), "(none)");
}

TEST(ReportModel, StatisticsOfEachShownChannelOverTheViewOnly) {
    // The view holds samples 1 to 4: 2, -1, 4, -3. min -3, max 4, mean 0.5, mean of the positive
    // ones 3, of the negative ones -2, Beta 3 / (3 + 2).
    Fixture f(Record({100, 2, -1, 4, -3, -100}, 1));
    f.in.ViewMin = kStart + 1 * kSecond;
    f.in.ViewMax = kStart + 4 * kSecond;
    const TReportPage page = f.Page();
    EXPECT_EQ(page.Statistics.Header, (std::vector<std::string>{"Канал", "min", "max", "Ср", "Ср+", "Ср-", "Beta"}));
    // Channel 3 has no samples in a KVR record: no row for it.
    ASSERT_EQ(page.Statistics.Rows.size(), 2u);
    EXPECT_EQ(page.Statistics.Rows[0],
              (std::vector<std::string>{"Uк1 [В]", "-3,00", "4,00", "0,50", "3,00", "-2,00", "0,60"}));
    EXPECT_EQ(page.Statistics.Rows[1],
              (std::vector<std::string>{"Uк2 [В]", "-4,00", "3,00", "-0,50", "2,00", "-3,00", "0,40"}));

    f.in.Channels = {1};
    const TReportPage second = f.Page();
    ASSERT_EQ(second.Statistics.Rows.size(), 1u);
    EXPECT_EQ(second.Statistics.Rows[0][0], "Uк2 [В]");
}

TEST(ReportModel, TimeBeyondEachLevelOverTheView) {
    // A triangle 0, 10, 0, 10, 0: above 5 from 0.5 to 1.5 and from 2.5 to 3.5 periods, below it
    // the rest, 0.5 + 1 + 0.5. Level -5 on channel 2 (the negated wave) mirrors it.
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char *name;
        double period;
        Rows rows;
    };
    const Case cases[] = {
        {"whole seconds",
         2,
         {{"Uк1", "5,00 В", "0:00:04", "50,0 %", "2", "0:00:02", "0:00:04", "50,0 %", "3", "0:00:02"},
          {"Uк2", "-5,00 В", "0:00:04", "50,0 %", "3", "0:00:02", "0:00:04", "50,0 %", "2", "0:00:02"}}},
        {"half seconds carry their milliseconds",
         0.5,
         {{"Uк1", "5,00 В", "0:00:01,000", "50,0 %", "2", "0:00:00,500", "0:00:01,000", "50,0 %", "3", "0:00:00,500"},
          {"Uк2", "-5,00 В", "0:00:01,000", "50,0 %", "3", "0:00:00,500", "0:00:01,000", "50,0 %", "2",
           "0:00:00,500"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(Record({0, 10, 0, 10, 0}, c.period));
        // A level of channel 3, which has no samples, gives no row.
        f.in.Levels = {{0, 5}, {2, 1}, {1, -5}};
        EXPECT_EQ(f.Page().Levels.Rows, c.rows);
        // Nor does one of a channel not shown.
        f.in.Channels = {1};
        EXPECT_EQ(f.Page().Levels.Rows, Rows{c.rows[1]});
    }
}

TEST(ReportModel, LevelsShareOfAViewAndALevelNeverCrossed) {
    // The view is the first 4 of 8 seconds: 0, 10, 0, 10 then 0 at 4 s; above 5 for 2 s of it.
    Fixture f(Record({0, 10, 0, 10, 0, 10, 0, 10, 0}, 1));
    f.in.ViewMax = kStart + 4 * kSecond;
    f.in.Levels = {{0, 5}, {0, 20}};
    const TReportPage page = f.Page();
    EXPECT_EQ(page.Levels.Groups, (std::vector<TReportGroup>{{"Выше уровня", 2, 4}, {"Ниже уровня", 6, 4}}));
    EXPECT_EQ(page.Levels.Header,
              (std::vector<std::string>{"Канал", "Уровень", "Время", "Доля", "Выходов", "Самый долгий", "Время", "Доля",
                                        "Выходов", "Самый долгий"}));
    ASSERT_EQ(page.Levels.Rows.size(), 2u);
    EXPECT_EQ(page.Levels.Rows[0], (std::vector<std::string>{"Uк1", "5,00 В", "0:00:02", "50,0 %", "2", "0:00:01",
                                                             "0:00:02", "50,0 %", "3", "0:00:01"}));
    EXPECT_EQ(page.Levels.Rows[1], (std::vector<std::string>{"Uк1", "20,00 В", "0:00:00", "0,0 %", "0", "—", "0:00:04",
                                                             "100,0 %", "1", "0:00:04"}));

    f.in.Levels.clear();
    EXPECT_TRUE(f.Page().Levels.Rows.empty());
}

TEST(ReportModel, MeasureReadoutOnlyWhileMeasuringAndOfTheChannelMeasured) {
    Fixture f(Record({0, 1, 2, 3, 4}, 1));
    EXPECT_TRUE(f.Page().Measure.empty());

    f.in.Measure = TMeasureCursors{kStart + 1 * kSecond, kStart + 3 * kSecond};
    TReportPage page = f.Page();
    ASSERT_EQ(page.Measure.size(), 2u);
    EXPECT_EQ(page.Measure[0].rfind("A: 09:15:31 Uк1 = 1,00 В, Uк2 = -1,00 В; B: 09:15:33", 0), 0u) << page.Measure[0];
    EXPECT_NE(page.Measure[0].find("Δt = 2 с"), std::string::npos) << page.Measure[0];
    EXPECT_EQ(page.Measure[1].rfind("Между A и B отсчетов: 3; Uк1: min 1,00 В, max 3,00 В", 0), 0u) << page.Measure[1];

    f.in.MeasureChannel = 1;
    page = f.Page();
    ASSERT_EQ(page.Measure.size(), 2u);
    EXPECT_EQ(page.Measure[0].find("Uк1"), std::string::npos) << page.Measure[0];
    EXPECT_NE(page.Measure[0].find("Uк2 = -1,00 В"), std::string::npos) << page.Measure[0];

    // Measuring a channel that has no samples says so.
    f.in.MeasureChannel = 2;
    EXPECT_EQ(f.Page().Measure, std::vector<std::string>{kMeasureNoSamples});
}

TEST(ReportModel, DurationTexts) {
    struct Case {
        double seconds;
        bool ms;
        const char *text;
    };
    const Case cases[] = {
        {0, false, "0:00:00"},          {59.4, false, "0:00:59"},      {59.5, false, "0:01:00"},
        {3661.25, true, "1:01:01,250"}, {90000, false, "25:00:00"},    {0.0004, true, "0:00:00,000"},
        {-1.5, true, "-0:00:01,500"},   {1.9996, true, "0:00:02,000"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ReportDurationText(c.seconds, c.ms, ','), c.text) << c.seconds;
    }
    EXPECT_EQ(ReportDurationText(1.5, true, '.'), "0:00:01.500");
}

}  // namespace
}  // namespace velinta
