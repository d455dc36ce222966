#pragma once

// The words and numbers the window and the report write about time beyond the levels.

#include <string>

namespace velinta {

// A length of time as the read-outs write elapsed times: "00:05:00", hours running on past a
// day; with milliseconds ("00:00:01,250") when the record's times have them.
std::string DurationText(double seconds, bool milliseconds, char decimalSeparator);

// `part` as a share of `whole` in percent with one decimal: "12,5 %"; "0 %" of nothing.
std::string PercentText(double part, double whole, char decimalSeparator);

// The side of a level in a table: "выше" or "ниже".
const char *SideText(bool above);

}  // namespace velinta
