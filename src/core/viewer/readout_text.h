#pragma once

// A read-out line made of parts that a narrow window can do without: the
// line is shortened by leaving out whole parts, least important first, so
// that it never ends in half a number.
//
//   TReadoutText r{{{"A: 12:00:01", 0}, {"Δt = 1 с", 1}, {"1/Δt = 1,000 Гц", 2}}, "; "};
//   r.Full()                      -> "A: 12:00:01; Δt = 1 с; 1/Δt = 1,000 Гц"
//   FitReadout(r, 120, width)     -> "A: 12:00:01; Δt = 1 с …"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/viewer/axis_ticks.h"

#include "core/common/channel_samples.h"
#include "core/common/time_axis.h"

namespace velinta {

struct TReadoutPart {
    std::string Text;
    // Parts of the highest rank go first; among equals the later one.
    int Rank = 0;
    bool operator==(const TReadoutPart &) const = default;
};

struct TReadoutText {
    std::vector<TReadoutPart> Parts;
    std::string Separator = "; ";

    std::string Full() const;
    bool operator==(const TReadoutText &) const = default;
};

// A shown channel as the read-outs see it: its name as the record gives it
// ("Uк1 [В]") and its samples.
struct TReadoutChannel {
    std::string Name;
    TTimes XValues;
    TSamples YValues;
};

// The unit in the brackets of a channel name: "Ur [В]" gives "В"; empty
// without brackets.
std::string ChannelUnit(std::string_view channelName);
// The name without its unit: "Uк1 [В]" gives "Uк1"; "U" for a name that is
// nothing but a unit.
std::string ChannelShortName(std::string_view channelName);
// "3,14 В": a value with two decimals and the channel's unit, if it has one.
std::string ChannelValueText(double value, std::string_view channelName, char decimalSeparator);

// Marks a shortened line.
inline constexpr const char *kReadoutMore = "…";

// The longest form of the read-out whose width (textWidth) is at most
// budgetPx: the full text when it fits, else the parts that remain, in their
// order, followed by " …"; "…" alone when not even one part fits.
std::string FitReadout(const TReadoutText &readout, double budgetPx, const TTextWidth &textWidth);

}  // namespace velinta
