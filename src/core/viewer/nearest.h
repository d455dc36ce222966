#pragma once

// Point read-out of the statistics row: the time under the mouse and, for
// every shown channel, the value of its sample nearest to that time.
//
// Who calls it: the view controller's PointReadoutAt, for the column under
// the mouse; the window shows Time and Values in the statistics row (Label2 and Label3), and
// where no sample is found it leaves them on a mouse move, or shows the statistics' texts again
// after a change of the view.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/viewer/readout_text.h"
#include "core/viewer/time_text.h"

namespace velinta {

// Index of the value in the ascending list A nearest to Value; a tie goes to
// the earlier value; -1 for an empty list.
std::int32_t FindClosestIndex(TTimes A, double Value);

struct TPointReadout {
    std::string Time;     // "Время: hh:nn:ss", of the first channel's nearest sample
    TReadoutText Values;  // one "name: value unit" part per channel with samples, the later ones dropped first
};

// Read-out of the samples nearest to time t of the given channels (in their
// order); a channel without samples is left out, nothing when none has any.
std::optional<TPointReadout> PointReadout(std::span<const TReadoutChannel> channels, double t, const TTimeBase &base,
                                          char decimalSeparator);

// Between the channels of the point read-out.
inline constexpr const char *kPointReadoutSeparator = "  ";

}  // namespace velinta
