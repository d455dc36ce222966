#pragma once

// A channel's ladder of vertical scales: ascending half-ranges (the axis spans -s..+s) that the
// wheel steps through. A record brings its ladders; data beyond the widest rung would be off the
// chart, so the viewer grows the ladder until its widest rung holds them.
//
//   {20, 50, 100} with data up to 235 V   -> {20, 50, 100, 200, 500}
//   {1, 2.5, 5, 10} with data up to 14 V  -> {1, 2.5, 5, 10, 25}
//   {0.1, 1, 10, 100} with 102.2 V        -> {0.1, 1, 10, 100, 200}

#include <vector>

namespace velinta {

using TScaleLadder = std::vector<float>;

// The most rungs a ladder grows by: enough for any finite float from the smallest ladder.
inline constexpr int kMaxAddedRungs = 120;

// The ladder grown in steps of 1-2-5 per decade (1-2.5-5 when the ladder already uses 2.5) until
// its widest rung is at least `reach`, the largest magnitude of the data. A reach that is not a
// finite number, and an empty ladder, leave the ladder as it is.
TScaleLadder ExtendLadder(const TScaleLadder &ladder, double reach);

// The narrowest rung that holds `reach` (its value at least `reach`); the widest when none does,
// -1 for an empty ladder.
int NarrowestRungHolding(const TScaleLadder &ladder, double reach);

}  // namespace velinta
