#pragma once

#include <array>
#include <cstdint>

#include "core/viewer/theme.h"

namespace velinta {

// Colours of the two charts, ARGB. The defaults are the light scheme; the
// theme step replaces them.
struct TChartColors {
    std::uint32_t Panel = 0xFFFFFFFF;
    std::uint32_t BackWall = 0xFFC0C0C0;
    bool BackWallTransparent = true;
    std::array<std::uint32_t, 3> Series = {0xFF4466A3, 0xFFF14C14, 0xFFF39C35};
    std::uint32_t AxisText = 0xFF000000;
    std::uint32_t Grid = 0xFFC0C0C0;
    std::uint32_t Cursor = 0xFF000000;
};

inline TChartColors ChartColorsOf(const TTheme &t) {
    return {t.Panel, t.BackWall, t.BackWallTransparent, t.Series, t.AxisText, t.Grid, t.Cursor};
}

}  // namespace velinta
