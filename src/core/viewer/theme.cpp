/*
 * Holds the two colour schemes as constants and picks one by name: the dark one only for the exact
 * dark name, the light one for any other. ThemeFor returns a reference to a namespace-scope
 * constant, so it stays valid for the program's life; LightTheme and DarkTheme return copies.
 */
#include "core/viewer/theme.h"

namespace velinta {

namespace {

constexpr TTheme kLight{
    .BackWall = 0xFFC0C0C0,
    .BackWallTransparent = true,
    .Panel = 0xFFFFFFFF,
    .Series = {0xFF4466A3, 0xFFF14C14, 0xFFF39C35},
    .AxisText = 0xFF000000,
    .Grid = 0xFFC0C0C0,
    .Cursor = 0xFF000000,
};

constexpr TTheme kDark{
    .BackWall = 0xFF000000,
    .BackWallTransparent = false,
    .Panel = 0xFF515151,
    .Series = {0xFF8080AB, 0xFF1CF0A9, 0xFFFF0000},
    .AxisText = 0xFFFFFFFF,
    .Grid = 0xFF045D80,
    .Cursor = 0xFFFFFFFF,
};

}  // namespace

TTheme LightTheme() { return kLight; }
TTheme DarkTheme() { return kDark; }

bool IsDarkTheme(std::string_view name) { return name == kDarkThemeName; }

const TTheme &ThemeFor(std::string_view name) { return IsDarkTheme(name) ? kDark : kLight; }

// Toggling twice returns to dark, since the empty name reads as light.
std::string_view ToggledTheme(std::string_view name) { return IsDarkTheme(name) ? std::string_view() : kDarkThemeName; }

}  // namespace velinta
