#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velinta {

// Label positions of a value axis: the multiples of the step that lie in
// [min, max]. The step starts at the desired increment and is widened
// (x2, x2.5, x2 ... as 1, 2, 5, 10) until neighbouring labels are at least
// minSpacingPx apart on an axis lengthPx long. Empty for an empty range.
std::vector<double> ValueAxisLabels(double min, double max, double desiredIncrement, double lengthPx,
                                    double minSpacingPx);

// Minor ticks: `count` evenly spaced ticks between neighbouring labels, and
// the ones a label step before the first and after the last label, as far as
// they lie in [min, max].
std::vector<double> MinorTicks(const std::vector<double> &labels, double min, double max, int count = 1);

// "#,##0.###": thousands grouped, at most three decimals, no trailing zeros.
// A value that rounds to zero is "0" (never "-0").
std::string FormatAxisValue(double value, const std::string &decimalSeparator, const std::string &groupSeparator);

// How the labels of a time axis read.
enum class TTimeLabelForm {
    Milliseconds,  // "ss,mmm" (the separator is the locale's): views under two seconds
    Clock,         // "hh:nn:ss": shorter views whose labels share one day
    Dated,         // "dd.mm hh:nn": views whose labels fall on different days
    // A record without a date counts from its first sample:
    Elapsed,      // "47:30:00": hours run on past a day, for views ending before two days
    ElapsedDays,  // "2 д 03:00": views reaching further
};

struct TTimeTick {
    double Time = 0;  // TDateTime days, inside the view
    std::string Text;
};

struct TTimeTicks {
    TTimeLabelForm Form = TTimeLabelForm::Clock;
    std::int64_t StepMs = 0;  // the step: a fixed length,
    int StepMonths = 0;       // or whole months from the 1st; both 0 without ticks
    std::vector<TTimeTick> Ticks;
};

// The width in pixels of a label text (UTF-8), as the axis will draw it.
using TTextWidth = std::function<double(std::string_view)>;

// The labelled ticks of a time axis widthPx long that shows [viewMin, viewMax]
// (TDateTime days). The step is the finest of the round steps (1 ms ... 500 ms,
// 1, 2, 5, 10, 15, 30 s and min, 1, 2, 3, 6, 12 h, 1, 2, 7, 14 days, 1, 2, 3,
// 6 months, 1, 2, 5, 10 ... years) at which every two neighbouring labels,
// centred on their ticks, keep at least minGapPx between them. Ticks sit on
// whole multiples of the step: weeks start on Mondays, months on the 1st.
//
// With digits 7 px wide, separators 3 px and a 12 px gap:
//   0.6 s from 09:15:30 on 400 px       ->  "30,000", "30,100", ... "30,600"       (100 ms)
//   1 h from 09:15:30 on 640 px         ->  "09:20:00", "09:30:00", ... "10:10:00" (10 min)
//   194 days from 24.12.2023 on 640 px  ->  "01.01 00:00", "01.02 00:00", ...      (1 month)
//
// With elapsedFrom (the first sample of a record without a date) the labels
// give the time since that moment instead, on the same round steps counted
// from it (weeks and then 20, 50, 100 ... days instead of months):
//   3 days from the first sample on 640 px  ->  "0 д 00:00", "0 д 12:00", ... "3 д 00:00"
TTimeTicks TimeAxisTicks(double viewMin, double viewMax, double widthPx, const TTextWidth &textWidth, double minGapPx,
                         std::string_view decimalSeparator, std::optional<double> elapsedFrom = std::nullopt);

}  // namespace velinta
