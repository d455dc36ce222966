#pragma once

#include <string>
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

// The step (days) of a time axis: the smallest of whole seconds, minutes,
// hours and days steps whose labels, labelWidthPx wide, do not touch on an
// axis lengthPx long showing [min, max] days. 0 for an empty range.
double TimeAxisIncrement(double min, double max, double lengthPx, double labelWidthPx);

// The multiples of the step within [min, max].
std::vector<double> TimeAxisLabels(double min, double max, double increment);

}  // namespace velinta
