#pragma once

#include <cstdint>

#include <QColor>
#include <QString>

namespace velinta {

// Small painting helpers shared by the charts.
inline QColor ArgbColor(std::uint32_t argb) { return QColor::fromRgba(argb); }

// An axis value as the labels show it, with the user's separators.
QString AxisValueText(double value);

}  // namespace velinta
