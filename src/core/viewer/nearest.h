#pragma once

// Point read-out of the statistics row: the channel-1 sample nearest in time
// to the mouse.
//
// How the window uses it (Chart1MouseMove):
//
//   const double t = view.PixelToTime(mouseX - plotLeft);            // navigation.h
//   if (auto r = PointReadout(record.da, record.po, t, QLocale().decimalPoint())) {
//       Label2->setText(r->Time);    // "Время: 12:34:56"
//       Label3->setText(r->Value);   // "U: 3,14"
//   }                                // no sample: the labels stay as they are

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velinta {

// Index of the value in the ascending list A nearest to Value; a tie goes to
// the earlier value; -1 for an empty list.
std::int32_t FindClosestIndex(std::span<const double> A, double Value);

struct TPointReadout {
    std::string Time;   // "Время: hh:nn:ss"
    std::string Value;  // "U: %f" with two decimals
};

// Read-out of the sample of channel 1 (times `da`, values `po`) nearest to
// time t; nothing when the channel has no samples.
std::optional<TPointReadout> PointReadout(std::span<const double> da, std::span<const float> po, double t,
                                          char decimalSeparator);

}  // namespace velinta
