#pragma once

// The texts of a printed report of one view of a record: what the page says about the record, the
// statistics of each shown channel over the view, the time each level line's channel spent above
// and below it, and the A and B read-out. The chart itself is drawn by the window's charts; the
// page's layout belongs to the painter.
//
// How the window and the command line use it:
//
//   TReportInput in;                           // the file, the view, the shown channels, the levels
//   in.Record = &record; in.ViewMin = ...; in.Channels = {0, 1}; in.Levels = {{0, 12.5}};
//   const TReportPage page = MakeReportPage(in, viewModel.Stats());
//   page.Fields      -> "Прибор: КВР", "Начало: 24.12.2023 09:15:30", ...
//   page.Statistics  -> one row per channel: name, min, max, Ср, Ср+, Ср-, Beta
//   page.Levels      -> one row per level: the time above it and below it
//   page.Measure     -> the read-out lines while measuring

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/common/date_time.h"
#include "core/viewer/measure.h"

namespace velinta {

class TJEXData;
class TRecordStats;

// A level line: the channel (0-based) whose axis carries it and its value in the channel's unit.
struct TReportLevel {
    int Channel = 0;
    double Value = 0;
};

struct TReportInput {
    std::string ProgramName;  // the version is added from the build
    // The record's name as the user reads it: its file's name, or what stands for a record not saved yet.
    std::string FileName;
    const TJEXData *Record = nullptr;
    // The view, TDateTime days; both ends included.
    double ViewMin = 0;
    double ViewMax = 0;
    // The shown channels (0-based) in order; a channel without samples is left out.
    std::vector<int> Channels;
    std::vector<TReportLevel> Levels;
    // While measuring: the cursors and the channel they read (0-based), -1 for every shown one.
    std::optional<TMeasureCursors> Measure;
    int MeasureChannel = -1;
    char DecimalSeparator = '.';
};

struct TReportField {
    std::string Label;
    std::string Value;
    bool operator==(const TReportField &) const = default;
};

// A heading over several neighbouring columns of a table.
struct TReportGroup {
    std::string Text;
    std::size_t FirstColumn = 0;
    std::size_t Columns = 0;
    bool operator==(const TReportGroup &) const = default;
};

struct TReportTable {
    std::vector<TReportGroup> Groups;  // above the header; none for most tables
    std::vector<std::string> Header;
    std::vector<std::vector<std::string>> Rows;  // each as long as the header
};

struct TReportPage {
    std::string Title;    // the file's name
    std::string Program;  // "Велинта V1.0.0.1"
    std::vector<TReportField> Fields;
    TReportTable Statistics;
    TReportTable Levels;  // one row per level line; none without them
    std::vector<std::string> Measure;
};

// The page of `in`; `stats` holds the summaries of in.Record's channels (the view model's own).
TReportPage MakeReportPage(const TReportInput &in, const TRecordStats &stats);

// A length of time as "h:mm:ss" (hours run on past a day), with ",zzz" (the separator given) when
// withMilliseconds; rounded to the millisecond.
std::string ReportDurationText(double seconds, bool withMilliseconds, char decimalSeparator);

}  // namespace velinta
