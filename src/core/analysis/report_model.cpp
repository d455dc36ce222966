#include "core/analysis/report_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <utility>

#include "core/analysis/exceedance.h"
#include "core/data/jex_data.h"
#include "core/viewer/readout_text.h"
#include "core/viewer/statistics.h"
#include "core/viewer/time_text.h"
#include "version.h"

namespace velinta {

namespace {

// The statistics row's labels the report takes, in its columns' order: min, max, Ср, Ср+, Ср-, Beta.
constexpr int kStatColumns[] = {8, 3, 7, 4, 9, 10};
constexpr double kMsPerSecond = 1000;
// Significant digits of the sample period.
constexpr int kPeriodDigits = 4;

std::string WithSeparator(std::string text, char decimalSeparator) {
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

std::string Fixed(double value, int decimals, char decimalSeparator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return WithSeparator(buf, decimalSeparator);
}

// Time stamps of a recent date hold about a microsecond: no digit beyond it means anything.
constexpr int kPeriodMaxDecimals = 6;
// A record whose mean step lies this close to its smallest one has no gaps worth the name.
constexpr double kUniformTolerance = 0.01;

// The period of the samples: the smallest step between them, or, for a record without gaps, the
// mean step, which the stamps' rounding disturbs far less than any single step.
double SamplePeriod(TTimes da) {
    const double smallest = SamplePeriodSeconds(da);
    if (!(smallest > 0)) return 0;
    const double mean = (da.back() - da.front()) * kSecondsPerDay / static_cast<double>(da.size() - 1);
    return std::fabs(mean - smallest) <= kUniformTolerance * smallest ? mean : smallest;
}

// "1", "0,5", "0,0006": four significant digits, no trailing zeros.
std::string PeriodText(double seconds, char decimalSeparator) {
    const int decimals =
        std::clamp(kPeriodDigits - 1 - static_cast<int>(std::floor(std::log10(seconds))), 0, kPeriodMaxDecimals);
    std::string text = Fixed(seconds, decimals, '.');
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return WithSeparator(text, decimalSeparator) + " с";
}

const char *InstrumentOf(TLoaderKind kind) {
    switch (kind) {
    case TLoaderKind::KVR:
    case TLoaderKind::KVRRAW: return "КВР";
    case TLoaderKind::UVK:
    case TLoaderKind::UVKRAW: return "УВК";
    case TLoaderKind::JEX: return "JEX";
    }
    return "JEX";
}

// "max: 1,23" as the statistics row shows it: the part before ": " and the part after.
std::pair<std::string, std::string> SplitLabel(const std::string &label) {
    const std::size_t colon = label.find(": ");
    if (colon == std::string::npos) return {label, std::string()};
    return {label.substr(0, colon), label.substr(colon + 2)};
}

std::string ChannelName(const TJEXData &record, int k) {
    const auto i = static_cast<std::size_t>(k);
    return i < record.Channels.size() ? record.Channels[i] : "U" + std::to_string(k + 1);
}

TSamples ChannelValues(const TJEXData &record, int k) {
    const TSamples v = ChannelSamples(record, k);
    // The time axis belongs to the samples of channel 1; another channel is read no further.
    return v.first(std::min(v.size(), record.da.size()));
}

void AddFields(TReportPage &page, const TReportInput &in, const TTimeBase &base, std::size_t inView) {
    const TJEXData &r = *in.Record;
    const char sep = in.DecimalSeparator;
    if (r.Loader) page.Fields.push_back({"Прибор", InstrumentOf(*r.Loader)});
    const bool dated = r.Date != 0;
    page.Fields.push_back({"Начало", dated ? FormatDateTime("dd.mm.yyyy hh:nn:ss", r.Date) : "нет даты"});
    // A dated record's duration is the one its statistics row shows, in whole seconds. Fast samples
    // need their milliseconds, and a record without a date has its stamps count from an arbitrary
    // zero: for both only the stamps' span says how long it ran.
    const double span = r.da.empty() ? 0 : (r.da.back() - r.da.front()) * kSecondsPerDay;
    char datedDuration[32];
    std::snprintf(datedDuration, sizeof datedDuration, "%d:%.2d:%.2d", r.DurHour, r.DurMin, r.DurSec);
    page.Fields.push_back({"Длительность", dated && !base.Milliseconds
                                               ? std::string(datedDuration)
                                               : ReportDurationText(span, base.Milliseconds, sep)});
    const double period = SamplePeriod(r.da);
    if (period > 0) page.Fields.push_back({"Период отсчетов", PeriodText(period, sep)});
    page.Fields.push_back(
        {"Интервал", ReadoutTimeText(in.ViewMin, base, sep, dated) + " – " +
                         ReadoutTimeText(in.ViewMax, base, sep, dated) + " (" +
                         ReportDurationText((in.ViewMax - in.ViewMin) * kSecondsPerDay, base.Milliseconds, sep) + ")"});
    page.Fields.push_back({"Отсчетов в интервале", std::to_string(inView) + " из " + std::to_string(r.da.size())});
}

void AddStatistics(TReportPage &page, const TReportInput &in, const TRecordStats &stats) {
    const TJEXData &r = *in.Record;
    const auto labels = [&](const TBinData &d) {
        return StatLabels(d, r.Date, r.DurHour, r.DurMin, r.DurSec, in.DecimalSeparator);
    };
    const TStatLabels empty = labels(TBinData{});
    page.Statistics.Header.push_back("Канал");
    for (int i : kStatColumns)
        page.Statistics.Header.push_back(SplitLabel(empty.Label[static_cast<std::size_t>(i)]).first);
    for (int k : in.Channels) {
        TBinData d;
        stats.MakeBins(k, false, in.ViewMin, in.ViewMax, d);
        const TStatLabels text = labels(d);
        std::vector<std::string> row{ChannelName(r, k)};
        for (int i : kStatColumns) row.push_back(SplitLabel(text.Label[static_cast<std::size_t>(i)]).second);
        page.Statistics.Rows.push_back(std::move(row));
    }
}

void AddLevels(TReportPage &page, const TReportInput &in, const TTimeBase &base, std::size_t first, std::size_t last) {
    const TJEXData &r = *in.Record;
    const char sep = in.DecimalSeparator;
    // Each side: its total time, its share of the view, how many times and the longest time.
    constexpr std::size_t kSideColumns = 4;
    page.Levels.Groups = {{"Выше уровня", 2, kSideColumns}, {"Ниже уровня", 2 + kSideColumns, kSideColumns}};
    page.Levels.Header = {"Канал",        "Уровень", "Время", "Доля",    "Выходов",
                          "Самый долгий", "Время",   "Доля",  "Выходов", "Самый долгий"};
    // One pass of block extremes per channel, for all of its levels.
    std::vector<std::optional<TExceedance>> results(in.Levels.size());
    for (int k : in.Channels) {
        std::vector<double> values;
        for (const TReportLevel &l : in.Levels) {
            if (l.Channel == k) values.push_back(l.Value);
        }
        if (values.empty()) continue;
        TSampleVector zeros;
        const TLevelCrossings crossings(ChannelArray(r, k, zeros), r.da);
        // The page shows totals and the longest only: no excursion lists to build.
        std::vector<TExceedance> computed = crossings.Compute(first, last, values, TExcursionDetail::Summary);
        std::size_t next = 0;
        for (std::size_t i = 0; i < in.Levels.size(); ++i) {
            if (in.Levels[i].Channel == k) results[i] = std::move(computed[next++]);
        }
    }
    for (std::size_t i = 0; i < in.Levels.size(); ++i) {
        if (!results[i]) continue;
        const TExceedance &e = *results[i];
        const std::string name = ChannelName(r, in.Levels[i].Channel);
        std::vector<std::string> row{ChannelShortName(name), ChannelValueText(e.Level, name, sep)};
        for (const TSideExcursions *s : {&e.Above, &e.Below}) {
            const std::optional<TExcursion> &longest = s->LongestExcursion();
            row.insert(row.end(), {ReportDurationText(s->Seconds, base.Milliseconds, sep),
                                   e.SpanSeconds > 0 ? Fixed(s->Seconds / e.SpanSeconds * 100, 1, sep) + " %" : "—",
                                   std::to_string(s->Count()),
                                   longest ? ReportDurationText(longest->Seconds(), base.Milliseconds, sep) : "—"});
        }
        page.Levels.Rows.push_back(std::move(row));
    }
}

void AddMeasure(TReportPage &page, const TReportInput &in, const TTimeBase &base) {
    if (!in.Measure) return;
    const TJEXData &r = *in.Record;
    std::vector<TReadoutChannel> channels;
    for (int k : in.Channels) {
        if (in.MeasureChannel >= 0 && k != in.MeasureChannel) continue;
        channels.push_back({ChannelName(r, k), r.da, ChannelValues(r, k)});
    }
    const std::optional<TReadoutText> readout = MeasureText(channels, *in.Measure, base, in.DecimalSeparator);
    if (!readout) {
        page.Measure.push_back(kMeasureNoSamples);
        return;
    }
    page.Measure.push_back(readout->Full());
    if (const std::optional<TReadoutText> s = MeasureStatisticsText(channels, *in.Measure, in.DecimalSeparator)) {
        page.Measure.push_back(s->Full());
    }
}

}  // namespace

std::string ReportDurationText(double seconds, bool withMilliseconds, char decimalSeparator) {
    const auto ms = static_cast<std::int64_t>(std::llround(std::fabs(seconds) * kMsPerSecond));
    const std::int64_t whole = withMilliseconds ? ms / 1000 : (ms + 500) / 1000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%lld:%.2lld:%.2lld", seconds < 0 && ms != 0 ? "-" : "",
                  static_cast<long long>(whole / 3600), static_cast<long long>(whole / 60 % 60),
                  static_cast<long long>(whole % 60));
    std::string text = buf;
    if (withMilliseconds) {
        std::snprintf(buf, sizeof buf, "%c%.3lld", decimalSeparator, static_cast<long long>(ms % 1000));
        text += buf;
    }
    return text;
}

TReportPage MakeReportPage(const TReportInput &given, const TRecordStats &stats) {
    TReportPage page;
    page.Title = given.FileName;
    page.Program = given.ProgramName + " V" + kVersion;
    if (given.Record == nullptr) return page;
    const TJEXData &r = *given.Record;
    // A channel the record has no samples for (the third of a KVR or JEX file) has nothing to report.
    TReportInput in = given;
    std::erase_if(in.Channels, [&](int k) { return k < 0 || k > 2 || ChannelValues(r, k).empty(); });
    const TTimeBase base = TimeBaseOf(r.Date, r.da);
    const auto [first, last] = ViewIndexRange(r.da, in.ViewMin, in.ViewMax);
    AddFields(page, in, base, last - first);
    AddStatistics(page, in, stats);
    AddLevels(page, in, base, first, last);
    AddMeasure(page, in, base);
    return page;
}

}  // namespace velinta
