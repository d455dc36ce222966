#pragma once

// Colour schemes of the charts (ARGB 0xAARRGGBB).
//
// Who calls it: the window hands ThemeFor(its theme name) to the view controller, whose charts
// (and the spectrum's) paint with it as it is; "Темная тема" switches the name with ToggledTheme.
// The report paints with LightTheme whatever the window shows.
//
// The vizier lines, the overview strip, the statistics row and the minor
// grids of the time axes keep their own colours.

#include <array>
#include <cstdint>
#include <string_view>

namespace velinta {

inline constexpr std::string_view kDarkThemeName = "dark";

struct TTheme {
    std::uint32_t BackWall;               // plot back wall of the charts
    bool BackWallTransparent;             // the light scheme lets the panel show through
    std::uint32_t Panel;                  // chart background
    std::array<std::uint32_t, 3> Series;  // channel 1..3: line series and histogram bars
    std::uint32_t AxisText;               // titles and labels of every axis
    std::uint32_t Grid;    // grid pens (and their brush) of every axis; minor grid of the channel axes and of the
                           // histogram's left axis
    std::uint32_t Cursor;  // the vertical cursor line
};

TTheme LightTheme();
TTheme DarkTheme();

// Exactly "dark" (case-sensitive) selects the dark scheme; anything else the light one.
bool IsDarkTheme(std::string_view name);
const TTheme &ThemeFor(std::string_view name);
// "Темная тема": "dark" becomes the empty name, anything else "dark".
std::string_view ToggledTheme(std::string_view name);

}  // namespace velinta
